#include "Unit1.h"

#include "Unit2.h"
#include "forms/Application.h"

TForm1* Form1 = nullptr;

void TForm1::Publish(forms::Published<TForm1>& p) {
  p.Field("IMPRIMNE", &TForm1::IMPRIMNE);
  p.Handler("IMPRIMNEClick", &TForm1::IMPRIMNEClick);
  p.Handler("FormCreate", &TForm1::FormCreate);
}

void TForm1::IMPRIMNEClick(rtl::TObject* /*Sender*/) {
  // The button is only ever on screen when the report form could not be made; then there is
  // nothing to preview, and the click does nothing.
  if (Form2 == nullptr) return;
  Form2->QuickRep1->Preview();
}

void TForm1::FormCreate(rtl::TObject* /*Sender*/) {
  forms::Application->CreateForm(Form2);
  Form2->QuickRep1->Print();
  forms::Application->Terminate();
}
