// The report's classes as the program's form definition creates them: every stored setting
// arrives, the report sizes itself on the screen, the label takes its font size, and creating the
// report fails when printers are installed but none is the default.

#include <gtest/gtest.h>

#include "RecordingPrinter.h"
#include "ReportTestForm.h"
#include "forms/ClassRegistry.h"
#include "support/RecordingScreen.h"

namespace {

using report::Tenths;
using report_test::TReportTestForm;

// Creation goes through the same form definition that the other tests use, so a setting lost or
// misread while loading shows up here as one failed check. Most checks are EXPECT so that a single
// run lists several wrong settings.
TEST(ReportDefinition, EverySettingOfTheProgramsDefinitionArrives) {
  testing_support::InstallRecordingScreen();
  // Must stand before the form is made, because creating the owned report already opens the
  // default printer.
  report_test::ScopedPrinters scoped;
  auto form = report_test::MakeTestForm();
  report::TQuickRep& r = *form->QuickRep1;
  EXPECT_FALSE(form->Scaled);
  EXPECT_EQ(r.Parent(), form.get());
  EXPECT_EQ(r.ReportTitle, "TELA");
  EXPECT_FALSE(r.ShowProgress);
  EXPECT_TRUE(r.PrintIfEmpty);
  EXPECT_TRUE(r.SnapToGrid);
  EXPECT_EQ(r.Units, report::TQRUnit::MM);
  EXPECT_EQ(r.Zoom, 100);
  EXPECT_EQ(r.Font.Name, "Arial");
  EXPECT_EQ(r.Options, (std::vector<std::string>{"FirstPageHeader", "LastPageFooter"}));
  // ASSERT rather than EXPECT, since the next lines index into the vector.
  ASSERT_EQ(r.Functions.size(), 3u);
  EXPECT_EQ(r.Functions[0], (std::pair<std::string, std::string>{"PAGENUMBER", "0"}));
  EXPECT_EQ(r.Functions[2], (std::pair<std::string, std::string>{"REPORTTITLE", "''"}));
  EXPECT_EQ(r.Page.Columns, 1);
  EXPECT_EQ(r.Page.PaperSize, "A4");
  EXPECT_EQ(r.Page.Orientation, printing::Orientation::Portrait);
  // Page.Values in the order of the page's properties.
  EXPECT_EQ(r.Page.BottomMargin, Tenths(100));
  // Page sizes are tenths of a millimetre: 2970 less the 300 top and 100 bottom margins leaves
  // 2570 for bands, or 57 rows of 45.
  EXPECT_EQ(r.Page.Length, Tenths(2970));
  EXPECT_EQ(r.Page.TopMargin, Tenths(300));
  EXPECT_EQ(r.Page.Width, Tenths(2100));
  EXPECT_EQ(r.Page.LeftMargin, Tenths(250));
  EXPECT_EQ(r.Page.RightMargin, Tenths(5));
  EXPECT_EQ(r.Page.ColumnSpace, Tenths(0));
  EXPECT_EQ(r.PrinterSettings.Copies, 1);
  EXPECT_EQ(r.PrinterSettings.OutputBin, "Auto");
  // Pixels are tenths / 254 x 96: 2100 gives 793.7 and 2970 gives 1122.5, each rounded to the
  // nearest whole pixel.
  EXPECT_EQ(r.Width, 794);
  EXPECT_EQ(r.Height, 1123);
  ASSERT_NE(r.OnNeedData, nullptr);
  ASSERT_NE(r.BeforePrint, nullptr);

  report::TQRBand& band = *form->QRBand2;
  EXPECT_EQ(band.Parent(), &r);
  EXPECT_EQ(band.BandType, report::TQRBandType::rbDetail);
  EXPECT_EQ(band.Color, forms::clWhite);
  // Sizes keep their fractions: 17 pixels at 96 per inch are 17 x 254 / 96 = 44.979 tenths, and
  // the width is 698 pixels. Hence the tolerance.
  EXPECT_NEAR(band.Size.Height.value, 44.979166666666670, 1e-9);
  EXPECT_NEAR(band.Size.Width.value, 1846.791666666667, 1e-9);
  EXPECT_FALSE(band.Frame.DrawTop || band.Frame.DrawBottom || band.Frame.DrawLeft ||
               band.Frame.DrawRight);

  report::TQRLabel& label = *form->Nome;
  EXPECT_EQ(label.Parent(), &band);
  EXPECT_EQ(label.Caption(), "Nome");
  // 8 pixels at 96 per inch, the same left edge that the label has on screen.
  EXPECT_NEAR(label.Size.Left.value, 21.16666666666667, 1e-9);
  EXPECT_EQ(label.Size.Top, Tenths(0));
  EXPECT_NEAR(label.Size.Height.value, 44.979166666666670, 1e-9);
  EXPECT_TRUE(label.AutoSize);
  EXPECT_FALSE(label.AutoStretch);
  EXPECT_FALSE(label.Transparent);
  EXPECT_FALSE(label.ParentFont);
  EXPECT_EQ(label.FontSize, 10);
  EXPECT_EQ(label.Font.Name, "Courier New");
  EXPECT_TRUE(label.Font.Bold);
  EXPECT_EQ(label.Font.Charset, report::ANSI_CHARSET);
  // 10 points x 96 / 72 = 13.3, rounded to 13; the minus sign marks a character height rather than
  // a cell height.
  EXPECT_EQ(label.Font.Height, -13);
  EXPECT_EQ(label.Alignment, report::TAlignment::taLeftJustify);
}

TEST(ReportDefinition, SizeAndFontFollowTheScreensDensity) {
  auto& screen = testing_support::InstallRecordingScreen();
  // Has to be set before the form is made, as the report and label take their sizes from the
  // screen during creation.
  screen.pixelsPerInch = 120;
  report_test::ScopedPrinters scoped;
  auto form = report_test::MakeTestForm();
  // 2100 x 120 / 254 = 992.1, and the length gives 1403.1.
  EXPECT_EQ(form->QuickRep1->Width, 992);
  EXPECT_EQ(form->QuickRep1->Height, 1403);
  EXPECT_EQ(form->Nome->Font.Height, -17);  // 10 points at 120 pixels per inch
  // Replaces the 120-pixel screen so that its density does not outlast this test.
  testing_support::InstallRecordingScreen();
}

TEST(ReportDefinition, PrintersWithoutDefaultFailTheFormsConstruction) {
  testing_support::InstallRecordingScreen();
  report_test::ScopedPrinters scoped;
  // One printer stays installed, so the creation gets as far as opening the default and the
  // exception comes from there.
  scoped.printers.hasDefault = false;
  try {
    report_test::MakeTestForm();
    FAIL() << "no exception";
  } catch (const rtl::EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
}

TEST(ReportDefinition, CreatingWithAnOwnerMakesAndDropsAnEngine) {
  testing_support::InstallRecordingScreen();
  report_test::ScopedPrinters scoped;
  {
    report::TQuickRep unowned;  // no owner: no printer is touched
    EXPECT_EQ(scoped.printers.openQueries, 0);
  }
  // Declared after the printers, so it is destroyed while they are still installed.
  forms::TComponent owner;
  new report::TQuickRep(&owner);
  EXPECT_EQ(scoped.printers.openQueries, 1);
  // The device is freed while the report still lives: the engine made at creation is only
  // temporary.
  EXPECT_EQ(scoped.printers.log.freed, 1);
  scoped.printers.installed = 0;
  new report::TQuickRep(&owner);  // no printer: nothing selected, nothing fails
  // The counter is cumulative, so staying at 1 means the second creation did not try to open a
  // printer.
  EXPECT_EQ(scoped.printers.openQueries, 1);
}

// Calls the registered setter directly with a hand-made value, so no form or definition text is
// needed to reach the error.
TEST(ReportDefinition, UnknownValuesAreDefinitionErrors) {
  const forms::ComponentClass* label = forms::ClassRegistry::Instance().Find("TQRLabel");
  ASSERT_NE(label, nullptr);
  const forms::PropertySetter* alignment = label->FindProperty("Alignment");
  ASSERT_NE(alignment, nullptr);
  report::TQRLabel l;
  forms::DfmValue value;
  value.kind = forms::DfmValue::Kind::Identifier;
  value.text = "taSideways";
  // An empty table is enough, because the identifier is expected to fail as an alignment name.
  forms::PublishedTable none;
  EXPECT_THROW((*alignment)(l, value, forms::LoadContext(none)), forms::DefinitionError);
  EXPECT_NE(label->FindProperty("Left"), nullptr);  // the control's bounds come from TControl
}

}  // namespace
