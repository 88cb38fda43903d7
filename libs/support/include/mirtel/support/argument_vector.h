#pragma once

#include <string>
#include <vector>

namespace mirtel::support {

// Texts as exec and posix_spawn take an argument vector or an environment:
// a pointer to each text's characters, in order, then a null pointer. It
// owns the texts, so the pointers stay valid as long as it lives; it is not
// copied, since a copy's pointers would lead into the original's texts.
class ArgumentVector {
public:
    explicit ArgumentVector(std::vector<std::string> texts);
    ArgumentVector(ArgumentVector const&) = delete;
    ArgumentVector& operator=(ArgumentVector const&) = delete;

    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

} // namespace mirtel::support
