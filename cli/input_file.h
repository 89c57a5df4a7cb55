#pragma once

#include <QString>

#include <cstddef>
#include <span>
#include <string>

namespace tarnwick {

// The converter's input, a file or standard input ("-"), read in large pieces. Failures come as
// the window's "Cannot open file" message.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Open(const std::string& path);

    // The number of bytes read into buffer, 0 at the end, or -1 on failure.
    std::ptrdiff_t Read(std::span<char> buffer);

    // The name that messages give: the path, or "(standard input)".
    const QString& Name() const { return name_; }
    const QString& Error() const { return error_; }

  private:
    int fd_ = -1;
    bool ownsFd_ = false;
    QString name_;
    QString error_;
};

}  // namespace tarnwick
