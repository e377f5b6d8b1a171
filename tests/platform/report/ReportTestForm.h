#pragma once
// A report form for tests: the program's own report definition (src/Unit2.dfm) loaded into a
// form class of the test's, with handlers that feed a list of lines as the program does, uncut,
// and record what the run showed them.

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "forms/ClassRegistry.h"
#include "forms/Form.h"
#include "forms/Published.h"
#include "report/QuickRep.h"

namespace report_test {

class TReportTestForm : public forms::TForm {
 public:
  const char* ClassName() const override { return "TReportTestForm"; }

  report::TQuickRep* QuickRep1 = nullptr;
  report::TQRBand* QRBand2 = nullptr;
  report::TQRLabel* Nome = nullptr;

  std::vector<std::string> lines;
  int lineIndex = 0;
  int beforePrintCalls = 0;
  int needDataCalls = 0;
  std::vector<int> progressSet;
  // Runs at the start of every OnNeedData call (a test's probe or fault).
  std::function<void(int call)> onNeedData;
  bool printReport = true;

  void QuickRep1BeforePrint(report::TCustomQuickRep*, bool& PrintReport) {
    ++beforePrintCalls;
    lineIndex = 0;
    PrintReport = printReport;
  }
  void QuickRep1NeedData(rtl::TObject*, bool& MoreData) {
    ++needDataCalls;
    if (onNeedData) onNeedData(needDataCalls);
    const int count = static_cast<int>(lines.size());
    MoreData = count > lineIndex;
    const int progress = MoreData ? lineIndex * 100 / count : 100;
    if (MoreData) Nome->SetCaption(lines[lineIndex]);  // whole: the program's own handler cuts
    QuickRep1->QRPrinter()->SetProgress(progress);
    progressSet.push_back(progress);
    ++lineIndex;
  }
  void FormCreate(rtl::TObject*) {}

  static void Publish(forms::Published<TReportTestForm>& p) {
    p.Field("QuickRep1", &TReportTestForm::QuickRep1);
    p.Field("QRBand2", &TReportTestForm::QRBand2);
    p.Field("Nome", &TReportTestForm::Nome);
    p.Handler("QuickRep1BeforePrint", &TReportTestForm::QuickRep1BeforePrint);
    p.Handler("QuickRep1NeedData", &TReportTestForm::QuickRep1NeedData);
    p.Handler("FormCreate", &TReportTestForm::FormCreate);
  }
};

// The program's definition of Form2, for TReportTestForm.
inline void RegisterTestDefinition() {
  std::ifstream in(PAGEROL_SOURCE_DIR "/src/Unit2.dfm", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string definition = text.str();
  const std::string header = "object Form2: TForm2";
  definition.replace(definition.find(header), header.size(), "object Form2: TReportTestForm");
  forms::RegisterFormDefinition("TREPORTTESTFORM", definition);
}

// Builds the form from the definition; raises as the form's construction does.
inline std::unique_ptr<TReportTestForm> MakeTestForm() {
  RegisterTestDefinition();
  auto form = std::make_unique<TReportTestForm>();
  forms::Published<TReportTestForm> published(*form);
  TReportTestForm::Publish(published);
  form->Construct(nullptr, published);
  return form;
}

}  // namespace report_test
