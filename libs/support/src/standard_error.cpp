#include "mirtel/support/standard_error.h"

#include "mirtel/support/text.h"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace mirtel::support {

void write_standard_error_line(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    // One write() for the whole line; the loop only finishes a write the
    // kernel cut short or a signal interrupted.
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t const result = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        written += static_cast<std::size_t>(result);
    }
}

void write_diagnostic(std::string_view message) {
    std::string text = "mirtel: ";
    for (std::size_t start = 0;;) {
        std::size_t const end = message.find('\n', start);
        text += with_control_characters_escaped(message.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        text += '\n';
        start = end + 1;
    }
    write_standard_error_line(text);
}

} // namespace mirtel::support
