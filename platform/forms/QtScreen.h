#pragma once
// The screen of a run with a display: each form a top-level Qt window, message boxes as modal
// QMessageBoxes owned by a hidden application window. Needs a QApplication.

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <string>

#include "forms/Graphics.h"
#include "forms/Screen.h"

class QScrollArea;
class QWidget;

namespace forms {

// Text of the program (bytes) for Qt: UTF-8 when it is valid UTF-8, else the ANSI code page.
QString QtText(const std::string& bytes);
// A colour of a definition on this screen: system colours come from the application's palette.
QColor QtColor(TColor color);
// A font of a definition: the family, the pixel height (-Height), the style.
QFont QtFont(const TFont& font);

// The window of one form: the form's bounds as its geometry, its caption as title, its colour and
// font, and its controls' widgets. When the controls reach beyond the window, they sit in a scroll
// area whose bars open at the form's scroll positions without moving the contents: the contents
// stand that far into a canvas as much larger, so bringing a bar back to 0 uncovers a strip of the
// form's background. Closing the window asks the form to close (WM_CLOSE).
class QtFormWindow : public FormWindow {
 public:
  explicit QtFormWindow(TForm& form);
  ~QtFormWindow() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void ShowMaximized() override;
  void Invalidate() override;

  QWidget* Widget() const { return widget_; }
  QScrollArea* ScrollArea() const { return scroll_; }  // nullptr when the contents fit

 private:
  void ApplyScrollPositions();
  TForm& form_;
  QWidget* widget_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  bool shownOnce_ = false;
};

class QtScreen : public Screen {
 public:
  QtScreen();
  ~QtScreen() override;
  std::unique_ptr<FormWindow> CreateFormWindow(TForm& form) override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void MinimizeApplication() override;
  void ProcessEvents() override;
  void WaitForEvents() override;
  int PixelsPerInch() const override;

  // The hidden application window that owns the boxes; its title is the application's title.
  QWidget* ApplicationWindow() const { return applicationWindow_.get(); }

 private:
  void UpdateApplicationTitle();
  std::unique_ptr<QWidget> applicationWindow_;
};

}  // namespace forms
