#pragma once
// A modal file dialog whose settings persist between uses.

#include <string>
#include <utility>
#include <vector>

namespace zelmora::platform {

class FileDialog {
 public:
  enum class Kind { Open, Save };

  virtual ~FileDialog() = default;

  virtual Kind kind() const = 0;
  virtual void setKind(Kind kind) = 0;
  virtual std::string title() const = 0;
  virtual void setTitle(const std::string& title) = 0;
  // "name|pattern|name|pattern…"; patterns match regardless of case ("*.SWF" finds a.swf).
  virtual std::string filter() const = 0;
  virtual void setFilter(const std::string& filter) = 0;
  virtual std::string fileName() const = 0;
  virtual void setFileName(const std::string& fileName) = 0;
  // A further list of "name|pattern" pairs kept by the dialog (offered when saving).
  virtual std::string alternateFilter() const = 0;
  virtual void setAlternateFilter(const std::string& filter) = 0;

  // Shows the dialog modally. Answers true when the user confirmed; then fileName() is the
  // chosen absolute path. A cancel leaves fileName() empty.
  virtual bool show() = 0;
};

// The title a dialog shows: its own, or where it has none the one the Windows dialog gives
// ("打开" to open, "另存为" to save), so no dialog stands without a name.
std::string shownTitle(FileDialog::Kind kind, const std::string& title);

// Splits "name|pattern|name|pattern…" into (name, pattern) pairs; a trailing "|" and an
// unpaired last name are ignored.
std::vector<std::pair<std::string, std::string>> parseFilter(const std::string& filter);

}  // namespace zelmora::platform
