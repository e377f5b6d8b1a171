#include "forms/QtScreen.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/Application.h"
#include "forms/Form.h"
#include "forms/MessageQueue.h"

namespace forms {

namespace {

// The top-level widget of a form. Closing it is the form's business: the request goes to the
// form as WM_CLOSE, and the form decides.
//
// The form's bounds are the window's outer frame. Qt places the frame but sizes the client area,
// so once a window manager has put its decorations around the window (Qt learns their size only
// then), the client area is made smaller by them and the frame put back at the form's place.
class FormWidget : public QWidget {
 public:
  FormWidget(WindowHandle form, const QRect& frame) : form_(form), frame_(frame) {
    move(frame.topLeft());
    resize(frame.size());
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    MessageQueue::Instance().Post(form_, WM_CLOSE);
  }
  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) FitFrame();
    return handled;
  }

 private:
  void FitFrame() {
    if (!windowHandle() || isMaximized() || isMinimized() || isFullScreen()) return;
    const QMargins margins = windowHandle()->frameMargins();
    if (margins == fitted_) return;
    fitted_ = margins;
    resize(std::max(1, frame_.width() - margins.left() - margins.right()),
           std::max(1, frame_.height() - margins.top() - margins.bottom()));
    move(frame_.topLeft());
  }

  WindowHandle form_;
  QRect frame_;
  QMargins fitted_;
};

void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

QString QtText(const std::string& bytes) {
  const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
  // Stateless: a sequence cut off at the end is an error, not bytes kept back for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(raw);
  if (!utf8.hasError()) return text;
  QStringDecoder ansi("windows-1252");
  if (ansi.isValid()) return ansi(raw);
  return QString::fromLatin1(raw);
}

QColor QtColor(TColor color) {
  const unsigned value = static_cast<unsigned>(color);
  if ((value & 0xFF000000u) == 0xFF000000u &&
      qobject_cast<QApplication*>(QCoreApplication::instance())) {
    const QPalette palette = QApplication::palette();
    switch (value & 0xFF) {
      case 5:
        return palette.color(QPalette::Base);  // clWindow
      case 8:
        return palette.color(QPalette::WindowText);  // clWindowText
      case 13:
        return palette.color(QPalette::Highlight);  // clHighlight
      case 14:
        return palette.color(QPalette::HighlightedText);  // clHighlightText
      case 15:
        return palette.color(QPalette::Button);  // clBtnFace
      case 18:
        return palette.color(QPalette::ButtonText);  // clBtnText
      default:
        break;
    }
  }
  const unsigned rgb = ColorToRGB(color);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QFont QtFont(const TFont& font) {
  QFont qfont(QtText(font.Name));
  qfont.setPixelSize(std::max(1, std::abs(font.Height)));
  qfont.setBold(font.Bold);
  qfont.setItalic(font.Italic);
  qfont.setUnderline(font.Underline);
  qfont.setStrikeOut(font.StrikeOut);
  return qfont;
}

QtFormWindow::QtFormWindow(TForm& form) : form_(form) {
  widget_ = new FormWidget(form.Handle(), QRect(form.Left, form.Top, form.Width, form.Height));
  widget_->setWindowTitle(QtText(form.Caption));
  widget_->setFont(QtFont(form.Font));
  const QColor background = QtColor(form.Color);
  SetBackground(widget_, background);

  int contentWidth = 0, contentHeight = 0;
  for (const TControl* c : form.Controls()) {
    if (!c->Visible) continue;
    contentWidth = std::max(contentWidth, c->Left + c->Width);
    contentHeight = std::max(contentHeight, c->Top + c->Height);
  }
  QWidget* contents = widget_;
  if (contentWidth > form.Width || contentHeight > form.Height) {
    const int left = std::max(0, form.HorzScrollBarPosition);
    const int top = std::max(0, form.VertScrollBarPosition);
    auto* layout = new QVBoxLayout(widget_);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(widget_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_);
    auto* canvas = new QWidget;
    canvas->resize(contentWidth + left, contentHeight + top);
    SetBackground(canvas, background);
    contents = new QWidget(canvas);
    contents->setGeometry(left, top, contentWidth, contentHeight);
    scroll_->setWidget(canvas);
  }
  for (TControl* c : form.Controls()) c->CreateWidget(contents);
}

QtFormWindow::~QtFormWindow() {
  delete widget_;
}

void QtFormWindow::ApplyScrollPositions() {
  if (shownOnce_) return;
  shownOnce_ = true;
  if (!scroll_) return;
  // The bars have their ranges once the window has its size, that is after the first show.
  scroll_->horizontalScrollBar()->setValue(std::max(0, form_.HorzScrollBarPosition));
  scroll_->verticalScrollBar()->setValue(std::max(0, form_.VertScrollBarPosition));
}

void QtFormWindow::Show() {
  widget_->show();
  ApplyScrollPositions();
}

void QtFormWindow::ShowMaximized() {
  widget_->showMaximized();
  ApplyScrollPositions();
}

void QtFormWindow::Hide() {
  widget_->hide();
}

bool QtFormWindow::IsVisible() const {
  return widget_->isVisible();
}

void QtFormWindow::Invalidate() {
  widget_->setWindowTitle(QtText(form_.Caption));
  widget_->update();
}

QtScreen::QtScreen() : applicationWindow_(std::make_unique<QWidget>()) {
  UpdateApplicationTitle();
  MessageQueue::Instance().SetWakeUp([] {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
      dispatcher->wakeUp();
  });
}

QtScreen::~QtScreen() {
  MessageQueue::Instance().SetWakeUp(nullptr);
}

void QtScreen::UpdateApplicationTitle() {
  if (Application) applicationWindow_->setWindowTitle(QtText(Application->Title));
}

std::unique_ptr<FormWindow> QtScreen::CreateFormWindow(TForm& form) {
  return std::make_unique<QtFormWindow>(form);
}

void QtScreen::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  QWidget* owner = nullptr;
  if (!(flags & MB_TASKMODAL)) {
    UpdateApplicationTitle();
    owner = applicationWindow_.get();
  }
  QMessageBox box((flags & MB_ICONERROR) ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QtText(caption), QtText(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // Modality only keeps input away; the program's other windows are also disabled while the box
  // is up, and afterwards enabled again and the one that was active activated again. The box's
  // owner stays enabled: in Qt, disabling it would disable the box with it.
  QPointer<QWidget> active = QApplication::activeWindow();
  std::vector<QPointer<QWidget>> disabled;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == &box || w == owner || !w->isVisible() || !w->isEnabled()) continue;
    w->setEnabled(false);
    disabled.emplace_back(w);
  }
  box.exec();
  for (const QPointer<QWidget>& w : disabled)
    if (w) w->setEnabled(true);
  if (active && active->isVisible()) active->activateWindow();
}

void QtScreen::MinimizeApplication() {
  UpdateApplicationTitle();
  applicationWindow_->showMinimized();
}

void QtScreen::ProcessEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtScreen::WaitForEvents() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int QtScreen::PixelsPerInch() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
}

}  // namespace forms
