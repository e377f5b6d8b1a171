#pragma once
// Reading a PDF back with poppler's tools: word boxes (pdftotext -bbox), the embedded fonts
// (pdffonts), page facts (pdfinfo) and a rendered pixel (pdftoppm). Each tool runs under
// timeout(1) so a broken file can never hang a test.

#include <QByteArray>
#include <QColor>
#include <optional>
#include <string>
#include <vector>

namespace printing::test {

struct Word {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the page's top-left corner
  std::string text;
  int page = 1;
};

// A fresh folder under /tmp, removed with its contents at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const QByteArray& data) const;

 private:
  std::string path_;
};

// Standard output of a shell command; the exit status goes to *status when given.
std::string Run(const std::string& command, int* status = nullptr);
std::vector<Word> Words(const std::string& pdfPath);
std::optional<Word> FindWord(const std::vector<Word>& words, const std::string& text);
int PageCount(const std::string& pdfPath);
std::string Fonts(const std::string& pdfPath);
std::string Info(const std::string& pdfPath);  // pdfinfo's output
std::string Text(const std::string& pdfPath);  // pdftotext's plain text, UTF-8
// The characters of the text layer's ToUnicode maps, in the file's order.
std::vector<char16_t> ToUnicodeCharacters(const std::string& pdfPath);
// The colour at a point (in points from the top-left corner) of page 1 rendered at 72 dpi.
QColor PixelAt(const std::string& pdfPath, double xPt, double yPt);

inline double DotsToPoints(double dots, int dpi) {
  return dots * 72.0 / dpi;
}
inline constexpr double kTenthMmInPoints = 72.0 / 254.0;

}  // namespace printing::test
