#pragma once
// The report form: loads the first 24 lines of the input file and hands them, one per row, to its
// report.

#include <cstdint>
#include <string>

#include "forms/Form.h"
#include "forms/Published.h"
#include "report/QuickRep.h"
#include "rtl/StringList.h"
#include "rtl/TextFile.h"

class TForm2 : public forms::TForm {
 public:
  const char* ClassName() const override { return "TForm2"; }

  // published
  report::TQuickRep* QuickRep1 = nullptr;
  report::TQRBand* QRBand2 = nullptr;
  report::TQRLabel* Nome = nullptr;
  void QuickRep1BeforePrint(report::TCustomQuickRep* Sender, bool& PrintReport);
  void QuickRep1NeedData(rtl::TObject* Sender, bool& MoreData);
  void FormCreate(rtl::TObject* Sender);

  static void Publish(forms::Published<TForm2>& p);

  // Read-only views for tests of the unit.
  const rtl::TStringList* Lines() const { return LineList; }
  std::int32_t NextLineIndex() const { return LineIndex; }

 private:
  rtl::TStringList* LineList = nullptr;
  std::int32_t LineIndex = 0;
};

extern TForm2* Form2;
extern std::string InputFileName;
extern rtl::TextFile InputFile;
extern rtl::AnsiString CurrentLine;
extern std::int32_t LinesRead;
