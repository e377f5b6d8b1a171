#pragma once
// The launcher form: its OnCreate handler creates the report form, prints it and asks the
// application to end. It is shown only when the report form could not be made.

#include "forms/Button.h"
#include "forms/Form.h"
#include "forms/Published.h"

class TForm1 : public forms::TForm {
 public:
  const char* ClassName() const override { return "TForm1"; }

  // published
  forms::TButton* IMPRIMNE = nullptr;
  void IMPRIMNEClick(rtl::TObject* Sender);
  void FormCreate(rtl::TObject* Sender);

  static void Publish(forms::Published<TForm1>& p);
};

extern TForm1* Form1;
