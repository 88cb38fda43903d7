/*
 * Keeps the texts and builds a null-ended array of pointers into them, valid only while texts_
 * stays unchanged.
 */
#include "mirtel/support/argument_vector.h"

#include <utility>

namespace mirtel::support {

ArgumentVector::ArgumentVector(std::vector<std::string> texts) : texts_(std::move(texts)) {
    pointers_.reserve(texts_.size() + 1);
    for (std::string& text : texts_)
        pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

} // namespace mirtel::support
