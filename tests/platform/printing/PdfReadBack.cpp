/*
 * Turns a PDF on disk into values a test can compare, mostly by running command-line tools in a
 * shell and picking their output apart with regular expressions. Data goes from a file written in
 * a temporary folder, through a quoted path, to a tool and back as one string, which is either
 * returned whole or parsed further. The ToUnicode maps are instead read straight from the file's
 * bytes. The functions share no changing state, but the folder object must outlive every read of a
 * path inside it.
 */
#include "PdfReadBack.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <QImage>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace printing::test {

TempDir::TempDir() {
  char name[] = "/tmp/pagerol-printing-XXXXXX";
  // mkdtemp replaces the X's in place, so the name has to be a writable array and is copied to
  // path_ only afterwards.
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which would end the process
  // from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const QByteArray& data) const {
  const std::string path = path_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(data.constData(), data.size());
  return path;
}

std::string Run(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int rc = pclose(pipe);
  // pclose gives a wait status, not an exit code: a command ending with "exit 3" yields 3, and a
  // shell killed by a signal yields -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

static std::string Quote(const std::string& path) {
  return "'" + path + "'";
}

namespace {

// pdftotext writes "." as the point whatever the locale's is.
double Number(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::vector<Word> Words(const std::string& pdfPath) {
  const std::string html = Run("timeout 30 pdftotext -bbox " + Quote(pdfPath) + " - 2>/dev/null");
  std::vector<Word> words;
  static const std::regex kWord(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)"
      "</word>|<page ");
  int page = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), kWord), end; it != end; ++it) {
    const std::smatch& m = *it;
    // Group 1 is unmatched only for the "<page " alternative. The count starts at 0 and rises
    // before that page's words, so words on the first page get 1.
    if (!m[1].matched) {
      ++page;
      continue;
    }
    words.push_back({Number(m[1]), Number(m[2]), Number(m[3]), Number(m[4]), m[5], page});
  }
  return words;
}

std::optional<Word> FindWord(const std::vector<Word>& words, const std::string& text) {
  for (const Word& word : words)
    if (word.text == text) return word;
  return std::nullopt;
}

int PageCount(const std::string& pdfPath) {
  static const std::regex kPages("Pages:\\s+([0-9]+)");
  const std::string info = Info(pdfPath);
  std::smatch m;
  return std::regex_search(info, m, kPages) ? std::stoi(m[1]) : -1;
}

std::string Fonts(const std::string& pdfPath) {
  return Run("timeout 30 pdffonts " + Quote(pdfPath) + " 2>&1");
}

std::string Info(const std::string& pdfPath) {
  return Run("timeout 30 pdfinfo " + Quote(pdfPath) + " 2>&1");
}

std::string Text(const std::string& pdfPath) {
  return Run("timeout 30 pdftotext -enc UTF-8 " + Quote(pdfPath) + " - 2>/dev/null");
}

QColor PixelAt(const std::string& pdfPath, double xPt, double yPt) {
  const std::string png = pdfPath + ".png";
  // pdftoppm appends ".png" to the output root it is given, which makes the name in png. At 72 dpi
  // one pixel is one point, so the coordinates need no scaling.
  Run("timeout 30 pdftoppm -r 72 -f 1 -l 1 -singlefile -png " + Quote(pdfPath) + " " +
      Quote(pdfPath) + " 2>/dev/null");
  QImage image(QString::fromStdString(png));
  if (image.isNull()) return QColor();
  return image.pixelColor(int(xPt), int(yPt));
}

// The characters the PDF's ToUnicode maps give for its glyphs ("<XXXX>" inside a bfrange or
// bfchar), in the file's order.
std::vector<char16_t> ToUnicodeCharacters(const std::string& pdfPath) {
  std::ifstream in(pdfPath, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<char16_t> characters;
  for (const std::string block : {"bfrange", "bfchar"}) {
    for (size_t at = 0; (at = pdf.find("begin" + block, at)) != std::string::npos;) {
      const size_t end = pdf.find("end" + block, at);
      if (end == std::string::npos) break;
      const std::string entries = pdf.substr(at + 5 + block.size(), end - at - 5 - block.size());
      static const std::regex kToken("<[0-9A-Fa-f]{4}>|\\[|\\]");
      std::vector<std::string> tokens;
      for (auto t = std::sregex_iterator(entries.begin(), entries.end(), kToken);
           t != std::sregex_iterator(); ++t)
        tokens.push_back(t->str());
      // bfrange: lo hi value | lo hi [ values ]; bfchar: code value. The codes are not wanted.
      for (size_t i = 0; i < tokens.size();) {
        // Skips the codes to reach the value. In a bfrange, "<0001> <0002> [<0041> <0042>]" adds A
        // and B, while "<0001> <0002> <0041>" adds just A, the value written there.
        i += block == "bfrange" ? 2 : 1;
        if (i < tokens.size() && tokens[i] == "[") {
          for (++i; i < tokens.size() && tokens[i] != "]"; ++i)
            characters.push_back(char16_t(std::stoi(tokens[i].substr(1, 4), nullptr, 16)));
          ++i;
        } else if (i < tokens.size()) {
          characters.push_back(char16_t(std::stoi(tokens[i++].substr(1, 4), nullptr, 16)));
        }
      }
      at = end;
    }
  }
  return characters;
}

}  // namespace printing::test
