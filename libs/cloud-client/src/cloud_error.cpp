/*
 * Turns a CloudError into the sentence a user reads. Each alternative has its own overload, so
 * adding one to the variant without a matching overload fails to compile; Other passes its text
 * through unchanged.
 */
#include "mirtel/cloud_client/cloud_error.h"

namespace mirtel::cloud_client {

std::string display_text(CloudError const& error) {
    struct Display {
        std::string operator()(cloud_error::NoAccount) const { return "no account is signed in"; }
        std::string operator()(cloud_error::UnsupportedLanguage) const {
            return "the service does not serve this language here";
        }
        std::string operator()(cloud_error::NotFound) const { return "not found"; }
        std::string operator()(cloud_error::Other const& other) const { return other.text; }
    };
    return std::visit(Display{}, error);
}

} // namespace mirtel::cloud_client
