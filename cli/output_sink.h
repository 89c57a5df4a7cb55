#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class SafeFileWriter;

// Where the script goes: standard output, or a file that is replaced only once the whole script
// is written (see SafeFileWriter). Failures come as the window's messages.
class OutputSink {
  public:
    OutputSink();
    ~OutputSink();  // an unfinished file is abandoned and the old one kept
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // No path: standard output.
    bool Open(const std::optional<std::string>& path);
    bool Write(std::string_view bytes);
    bool Finish();

    const QString& Error() const;

  private:
    std::unique_ptr<SafeFileWriter> file_;
    QString error_;
};

}  // namespace tarnwick
