/*
 * Joins fixed markup with one title and text pair into a single string. The words go in unescaped,
 * so a text that needs & or < has to carry it as an HTML entity.
 */
#include "sign_in_page.h"

namespace mirtel::cloud_client {

std::string SignInPageText::page(configuration::Language language, bool succeeded) const {
    std::string html = "<!DOCTYPE html><html lang=\"";
    html += configuration::language_code(language);
    html +=
        "\"><head><meta charset=\"utf-8\"><title>Mirtel</title></head>"
        "<body style=\"background:#111317;color:#F4F1E8;font-family:sans-serif;text-align:center;padding-top:20vh\">"
        "<h1>";
    html += succeeded ? success_title : failure_title;
    html += "</h1><p style=\"font-size:1.3em\">";
    html += succeeded ? success_text : failure_text;
    html += "</p></body></html>";
    return html;
}

} // namespace mirtel::cloud_client
