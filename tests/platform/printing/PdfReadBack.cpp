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
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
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
  Run("timeout 30 pdftoppm -r 72 -f 1 -l 1 -singlefile -png " + Quote(pdfPath) + " " +
      Quote(pdfPath) + " 2>/dev/null");
  QImage image(QString::fromStdString(png));
  if (image.isNull()) return QColor();
  return image.pixelColor(int(xPt), int(yPt));
}

}  // namespace printing::test
