/*
 * Loads the start of a text file into LineList when the form is created, then feeds it to the
 * report one line per NeedData call. LineIndex is the shared cursor: BeforePrint rewinds it, so a
 * second run starts again from the first line.
 */
#include "Unit2.h"

#include <cstdint>

TForm2* Form2 = nullptr;
std::string InputFileName;
rtl::TextFile InputFile;
rtl::AnsiString CurrentLine;
std::int32_t LinesRead = 0;

void TForm2::Publish(forms::Published<TForm2>& p) {
  p.Field("QuickRep1", &TForm2::QuickRep1);
  p.Field("QRBand2", &TForm2::QRBand2);
  p.Field("Nome", &TForm2::Nome);
  p.Handler("QuickRep1BeforePrint", &TForm2::QuickRep1BeforePrint);
  p.Handler("QuickRep1NeedData", &TForm2::QuickRep1NeedData);
  p.Handler("FormCreate", &TForm2::FormCreate);
}

void TForm2::QuickRep1BeforePrint(report::TCustomQuickRep* /*Sender*/, bool& /*PrintReport*/) {
  LineIndex = 0;
}

void TForm2::QuickRep1NeedData(rtl::TObject* /*Sender*/, bool& MoreData) {
  const std::int32_t count = LineList->Count();
  MoreData = count > LineIndex;
  if (MoreData) {
    CurrentLine = LineList->Strings(LineIndex);
    Nome->SetCaption(rtl::Copy(CurrentLine, 1, 80));
    // Uses the index before it moves on: with 24 lines the first row gives 0 and the last 23 * 100
    // / 24 = 95, so 100 comes only from the closing call.
    QuickRep1->QRPrinter()->SetProgress((LineIndex * 100) / count);
  } else {
    QuickRep1->QRPrinter()->SetProgress(100);
  }
  ++LineIndex;
}

void TForm2::FormCreate(rtl::TObject* /*Sender*/) {
  LineList = new rtl::TStringList;  // lives until the program ends
  LinesRead = 0;
  InputFileName = "C:\\QEX\\KVERT.TXT";
  rtl::AssignFile(InputFile, InputFileName);
  rtl::Reset(InputFile);
  rtl::InOutCheck();
  bool atEnd;
  // The end is tested after the read, so even an empty file goes through one Readln.
  do {
    rtl::Readln(InputFile, CurrentLine);
    rtl::InOutCheck();
    if (LinesRead < INT32_MAX) ++LinesRead;  // a count that cannot wrap keeps line 25 on out
    if (LinesRead < 25) LineList->Add(CurrentLine);
    atEnd = rtl::Eof(InputFile);
    rtl::InOutCheck();
  } while (!atEnd);
  rtl::CloseFile(InputFile);
  rtl::InOutCheck();
}
