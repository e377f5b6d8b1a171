#pragma once
// The report's layout surface on its form: the white page at the screen's density with its
// margins outlined, each band outlined and marked with its kind, and each label's caption.

#include <QWidget>

namespace report {

class TCustomQuickRep;

class ReportSurface : public QWidget {
 public:
  ReportSurface(TCustomQuickRep* report, QWidget* parent);
  ~ReportSurface() override;
  // The report is going away first.
  void Detach() { report_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TCustomQuickRep* report_;
};

// The name a band's kind is shown by ("Detail").
const char* BandKindName(int bandType);

}  // namespace report
