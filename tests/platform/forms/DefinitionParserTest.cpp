// The definition lexer and parser: every value form of the text format, the program's two
// definitions read in full from the source tree, and syntax errors with their place.

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <sstream>

#include "forms/ClassRegistry.h"
#include "forms/DefinitionParser.h"

namespace {

using forms::DfmObject;
using forms::DfmValue;
using Kind = DfmValue::Kind;

// Each kind has its own notation, so a single string comparison checks both kind and value: 1 is
// an integer, f1 a float, "1" a string, and a bare word an identifier.
std::string DumpValue(const DfmValue& v) {
  std::ostringstream out;
  switch (v.kind) {
    case Kind::Integer:
      out << v.integer;
      break;
    case Kind::Float:
      // Fifteen significant digits keep a value such as 44.9791666666667 whole, and the default
      // format drops trailing zeros, so 2970.000000000000000000 becomes f2970. The "f" keeps it
      // apart from the integer 2970.
      out << "f" << std::setprecision(15) << v.number;
      break;
    case Kind::String: {
      out << '"';
      // Bytes are read as unsigned. With a signed char, 0xE9 would be negative and be printed as a
      // sign-extended number instead of \xE9.
      for (unsigned char c : v.text) {
        if (c < 0x20 || c >= 0x7F || c == '"') {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out << hex;
        } else {
          out << c;
        }
      }
      out << '"';
      break;
    }
    case Kind::Identifier:
      out << v.text;
      break;
    case Kind::Binary:
      // The text of a binary value is its hex digits with spaces and line breaks already removed,
      // so "0A FF" and "10" on two lines give {0AFF10}.
      out << "{" << v.text << "}";
      break;
    case Kind::Set: {
      out << "[";
      for (std::size_t i = 0; i < v.set.size(); ++i) out << (i ? "," : "") << v.set[i];
      out << "]";
      break;
    }
    case Kind::List: {
      out << "(";
      // Elements are values themselves, so the function calls itself, and a list may mix kinds, as
      // in (f1.5 2).
      for (std::size_t i = 0; i < v.list.size(); ++i) out << (i ? " " : "") << DumpValue(v.list[i]);
      out << ")";
      break;
    }
  }
  return out.str();
}

// One line per property: "Form2.QuickRep1.Page.Columns = 1", objects as "Form2.QuickRep1:
// TQuickRep".
void Dump(const DfmObject& o, const std::string& prefix, std::ostringstream& out) {
  // The root has no prefix and gives just its name. Each level below adds a dot and its own name,
  // as in Form2.QuickRep1.QRBand2.
  const std::string path = prefix.empty() ? o.name : prefix + "." + o.name;
  out << path << ": " << o.className << "\n";
  for (const auto& p : o.properties)
    out << path << "." << p.name << " = " << DumpValue(p.value) << "\n";
  // Children come after the properties of their parent and in definition order, so the dump also
  // checks the order in which the parser keeps them.
  for (const auto& c : o.children) Dump(c, path, out);
}

std::string Dump(const DfmObject& o) {
  std::ostringstream out;
  Dump(o, "", out);
  return out.str();
}

std::string ReadSource(const char* relative) {
  // Opened in binary mode so that the parser gets the bytes and line ends exactly as stored. If
  // the file cannot be opened, the result is an empty string and not an error raised here.
  std::ifstream in(std::string(PAGEROL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of "A = <text>" in a one-object definition.
DfmValue ParseValue(const std::string& text) {
  DfmObject root = forms::ParseDefinition("object X: TX\n  A = " + text + "\nend\n");
  // at(0) throws if the parser kept no property, where plain indexing would be undefined.
  return root.properties.at(0).value;
}

TEST(DefinitionParser, ValueForms) {
  struct Case {
    const char* text;
    const char* dump;
    const char* why;
  } cases[] = {
      {"280", "280", "integer"},
      {"-11", "-11", "negative integer"},
      {"$FF", "255", "hex integer"},
      {"2970.000000000000000000", "f2970", "float"},
      {"-1.5E2", "f-150", "negative float with exponent"},
      {"'MS Sans Serif'", "\"MS Sans Serif\"", "string"},
      {"'it''s'", "\"it's\"", "doubled quote"},
      {"#39#39", "\"''\"", "character codes only"},
      {"'a'#13#10'b'", "\"a\\x0D\\x0Ab\"", "codes between quoted runs"},
      {"'one' +\n    'two'", "\"onetwo\"", "strings joined with + across lines"},
      {"''", "\"\"", "empty string"},
      {"#233", "\"\\xE9\"", "a byte above 127 stays one byte"},
      {"clBtnFace", "clBtnFace", "identifier"},
      {"Form1.Button1", "Form1.Button1", "dotted identifier"},
      {"[]", "[]", "empty set"},
      {"[FirstPageHeader, LastPageFooter]", "[FirstPageHeader,LastPageFooter]", "set"},
      {"(\n 'A'\n 'B')", "(\"A\" \"B\")", "list of strings on lines"},
      {"(\n 1.5\n 2)", "(f1.5 2)", "list of numbers"},
      {"()", "()", "empty list"},
      {"{\n 0A FF\n 10}", "{0AFF10}", "binary across lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Some worked cases: $FF is 255, -1.5E2 is -150, #39#39 is a string of two apostrophes, and
    // #233 is the single byte 0xE9 and not a two-byte UTF-8 sequence.
    EXPECT_EQ(DumpValue(ParseValue(c.text)), c.dump) << c.text;
  }
}

// Lines and columns count from 1. In "  A = 'open" the quote is the seventh character, so an
// unterminated string is reported where it opens. An odd digit count in a binary value is likewise
// reported at the opening brace, not at the last digit.
TEST(DefinitionParser, SyntaxErrorsNameTheirPlace) {
  struct Case {
    const char* text;
    const char* message;
    int line;
    int column;
  } cases[] = {
      {"object X: TX\n  A = 'open\nend\n", "Unterminated string", 2, 7},
      {"object X: TX\n  A 5\nend\n", "'=' expected but '5' found", 2, 5},
      {"object X: TX\n  A = 1\n", "Property name expected but end of text found", 3, 1},
      {"object X: TX\n  A = {0A F}\nend\n", "Odd number of hex digits in binary value", 2, 7},
      {"object X: TX\n  A = [a b]\nend\n", "',' or ']' expected but 'b' found", 2, 10},
      {"object X: TX\n  A = )\nend\n", "Value expected but ')' found", 2, 7},
      {"thing X: TX\nend\n", "'object' expected but 'thing' found", 1, 1},
      {"object X: TX\nend\nend\n", "end of text expected but 'end' found", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      forms::ParseDefinition(c.text);
      // Reached only if the text is accepted; without it, a case that raises no error would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const forms::DefinitionError& e) {
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.Column, c.column);
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
      // The place must be readable in the message text too, not just in the Line and Column
      // fields.
      EXPECT_NE(e.Message().find("line " + std::to_string(c.line)), std::string::npos);
    }
  }
}

TEST(DefinitionParser, LauncherDefinitionInFull) {
  const DfmObject root = forms::ParseDefinition(ReadSource("src/Unit1.dfm"));
  // The whole dump is compared, so a lost, added or reordered property fails the test. No classes
  // are registered here: the parser keeps names such as TButton, clBtnFace and False as plain
  // identifiers and leaves their meaning to the loader.
  EXPECT_EQ(Dump(root), R"(Form1: TForm1
Form1.Left = 192
Form1.Top = 114
Form1.Width = 696
Form1.Height = 480
Form1.Caption = "Form1"
Form1.Color = clBtnFace
Form1.Font.Charset = DEFAULT_CHARSET
Form1.Font.Color = clWindowText
Form1.Font.Height = -11
Form1.Font.Name = "MS Sans Serif"
Form1.Font.Style = []
Form1.OldCreateOrder = False
Form1.OnCreate = FormCreate
Form1.PixelsPerInch = 96
Form1.TextHeight = 13
Form1.IMPRIMNE: TButton
Form1.IMPRIMNE.Left = 280
Form1.IMPRIMNE.Top = 152
Form1.IMPRIMNE.Width = 75
Form1.IMPRIMNE.Height = 25
Form1.IMPRIMNE.Caption = "IMPRIME"
Form1.IMPRIMNE.TabOrder = 0
Form1.IMPRIMNE.OnClick = IMPRIMNEClick
)");
}

TEST(DefinitionParser, ReportDefinitionInFull) {
  const DfmObject root = forms::ParseDefinition(ReadSource("src/Unit2.dfm"));
  // This definition adds what the launcher's lacks: objects nested two levels below the root,
  // lists of strings and of floats, and filled sets. The third entry of Functions.DATA is a string
  // made of two apostrophes, not an empty one.
  EXPECT_EQ(Dump(root), R"(Form2: TForm2
Form2.Left = 192
Form2.Top = 114
Form2.Width = 696
Form2.Height = 480
Form2.HorzScrollBar.Position = 35
Form2.Caption = "Form2"
Form2.Color = clBtnFace
Form2.Font.Charset = DEFAULT_CHARSET
Form2.Font.Color = clWindowText
Form2.Font.Height = -11
Form2.Font.Name = "MS Sans Serif"
Form2.Font.Style = []
Form2.OldCreateOrder = False
Form2.Scaled = False
Form2.OnCreate = FormCreate
Form2.PixelsPerInch = 96
Form2.TextHeight = 13
Form2.QuickRep1: TQuickRep
Form2.QuickRep1.Left = 0
Form2.QuickRep1.Top = 0
Form2.QuickRep1.Width = 794
Form2.QuickRep1.Height = 1123
Form2.QuickRep1.Frame.Color = clBlack
Form2.QuickRep1.Frame.DrawTop = False
Form2.QuickRep1.Frame.DrawBottom = False
Form2.QuickRep1.Frame.DrawLeft = False
Form2.QuickRep1.Frame.DrawRight = False
Form2.QuickRep1.BeforePrint = QuickRep1BeforePrint
Form2.QuickRep1.Font.Charset = DEFAULT_CHARSET
Form2.QuickRep1.Font.Color = clWindowText
Form2.QuickRep1.Font.Height = -13
Form2.QuickRep1.Font.Name = "Arial"
Form2.QuickRep1.Font.Style = []
Form2.QuickRep1.Functions.Strings = ("PAGENUMBER" "COLUMNNUMBER" "REPORTTITLE")
Form2.QuickRep1.Functions.DATA = ("0" "0" "''")
Form2.QuickRep1.OnNeedData = QuickRep1NeedData
Form2.QuickRep1.Options = [FirstPageHeader,LastPageFooter]
Form2.QuickRep1.Page.Columns = 1
Form2.QuickRep1.Page.Orientation = poPortrait
Form2.QuickRep1.Page.PaperSize = A4
Form2.QuickRep1.Page.Values = (f100 f2970 f300 f2100 f250 f5 f0)
Form2.QuickRep1.PrinterSettings.Copies = 1
Form2.QuickRep1.PrinterSettings.Duplex = False
Form2.QuickRep1.PrinterSettings.FirstPage = 0
Form2.QuickRep1.PrinterSettings.LastPage = 0
Form2.QuickRep1.PrinterSettings.OutputBin = Auto
Form2.QuickRep1.PrintIfEmpty = True
Form2.QuickRep1.ReportTitle = "TELA"
Form2.QuickRep1.ShowProgress = False
Form2.QuickRep1.SnapToGrid = True
Form2.QuickRep1.Units = MM
Form2.QuickRep1.Zoom = 100
Form2.QuickRep1.QRBand2: TQRBand
Form2.QuickRep1.QRBand2.Left = 94
Form2.QuickRep1.QRBand2.Top = 113
Form2.QuickRep1.QRBand2.Width = 698
Form2.QuickRep1.QRBand2.Height = 17
Form2.QuickRep1.QRBand2.Frame.Color = clBlack
Form2.QuickRep1.QRBand2.Frame.DrawTop = False
Form2.QuickRep1.QRBand2.Frame.DrawBottom = False
Form2.QuickRep1.QRBand2.Frame.DrawLeft = False
Form2.QuickRep1.QRBand2.Frame.DrawRight = False
Form2.QuickRep1.QRBand2.AlignToBottom = False
Form2.QuickRep1.QRBand2.Color = clWhite
Form2.QuickRep1.QRBand2.ForceNewColumn = False
Form2.QuickRep1.QRBand2.ForceNewPage = False
Form2.QuickRep1.QRBand2.Size.Values = (f44.9791666666667 f1846.79166666667)
Form2.QuickRep1.QRBand2.BandType = rbDetail
Form2.QuickRep1.QRBand2.Nome: TQRLabel
Form2.QuickRep1.QRBand2.Nome.Left = 8
Form2.QuickRep1.QRBand2.Nome.Top = 0
Form2.QuickRep1.QRBand2.Nome.Width = 33
Form2.QuickRep1.QRBand2.Nome.Height = 17
Form2.QuickRep1.QRBand2.Nome.Frame.Color = clBlack
Form2.QuickRep1.QRBand2.Nome.Frame.DrawTop = False
Form2.QuickRep1.QRBand2.Nome.Frame.DrawBottom = False
Form2.QuickRep1.QRBand2.Nome.Frame.DrawLeft = False
Form2.QuickRep1.QRBand2.Nome.Frame.DrawRight = False
Form2.QuickRep1.QRBand2.Nome.Size.Values = (f44.9791666666667 f21.1666666666667 f0 f87.3125)
Form2.QuickRep1.QRBand2.Nome.Alignment = taLeftJustify
Form2.QuickRep1.QRBand2.Nome.AlignToBand = False
Form2.QuickRep1.QRBand2.Nome.AutoSize = True
Form2.QuickRep1.QRBand2.Nome.AutoStretch = False
Form2.QuickRep1.QRBand2.Nome.Caption = "Nome"
Form2.QuickRep1.QRBand2.Nome.Color = clWhite
Form2.QuickRep1.QRBand2.Nome.Font.Charset = ANSI_CHARSET
Form2.QuickRep1.QRBand2.Nome.Font.Color = clWindowText
Form2.QuickRep1.QRBand2.Nome.Font.Height = -13
Form2.QuickRep1.QRBand2.Nome.Font.Name = "Courier New"
Form2.QuickRep1.QRBand2.Nome.Font.Style = [fsBold]
Form2.QuickRep1.QRBand2.Nome.FontSize = 10
Form2.QuickRep1.QRBand2.Nome.ParentFont = False
Form2.QuickRep1.QRBand2.Nome.Transparent = False
Form2.QuickRep1.QRBand2.Nome.WordWrap = True
)");
}

}  // namespace
