/*
 * Stands in for a real screen by writing down what happens instead of drawing it. Each window
 * shares its record with the screen's list, so tests can read the record after the window is gone.
 * Idling either runs the test's script or posts a message that moves the run towards its end.
 */
#include "support/RecordingScreen.h"

#include "forms/Application.h"
#include "forms/Form.h"
#include "forms/MessageQueue.h"

namespace testing_support {

namespace {

class RecordingWindow : public forms::FormWindow {
 public:
  explicit RecordingWindow(std::shared_ptr<RecordedWindow> record) : record_(std::move(record)) {}
  ~RecordingWindow() override {
    // showCount and maximised are left alone, so everVisible() still answers after destruction.
    record_->visible = false;
    record_->destroyed = true;
  }
  void Show() override {
    ++record_->showCount;
    record_->visible = true;
  }
  void Hide() override { record_->visible = false; }
  bool IsVisible() const override { return record_->visible; }
  void ShowMaximized() override {
    record_->maximised = true;
    Show();
  }
  void Invalidate() override {}

 private:
  std::shared_ptr<RecordedWindow> record_;
};

}  // namespace

std::unique_ptr<forms::FormWindow> RecordingScreen::CreateFormWindow(forms::TForm& form) {
  auto record = std::make_shared<RecordedWindow>();
  record->form = &form;
  record->formName = form.Name;
  windows.push_back(record);
  return std::make_unique<RecordingWindow>(record);
}

void RecordingScreen::MessageBox(const std::string& text, const std::string& caption,
                                 unsigned flags) {
  boxes.push_back(RecordedBox{text, caption, flags});
  if (onBox) onBox(boxes.back());
}

void RecordingScreen::WaitForEvents() {
  ++waitCount;
  auto& queue = forms::MessageQueue::Instance();
  // Checked before onWait, so a script cannot outlast the limit: with maxWaits at 100, the 101st
  // wait posts the quit.
  if (waitCount > maxWaits) {
    queue.PostQuit(0);
  } else if (onWait) {
    onWait();
  } else if (forms::Application && forms::Application->MainForm()) {
    queue.Post(forms::Application->MainForm()->Handle(), forms::WM_CLOSE);
  } else {
    queue.PostQuit(0);
  }
}

const RecordedWindow* RecordingScreen::WindowOf(const std::string& formName) const {
  // Searches in creation order, so of two windows with the same formName the older is returned,
  // even if destroyed.
  for (const auto& w : windows)
    if (w->formName == formName) return w.get();
  return nullptr;
}

RecordingScreen& InstallRecordingScreen() {
  auto screen = std::make_unique<RecordingScreen>();
  // Taken before the move empties the pointer; the object itself stays put.
  RecordingScreen& ref = *screen;
  forms::SetScreen(std::move(screen));
  return ref;
}

}  // namespace testing_support
