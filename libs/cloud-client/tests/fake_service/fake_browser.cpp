// A stand-in for xdg-open in tests:
//   mirtel_fake_browser --record=DIR --action=ACTION URL
// writes the URL to DIR/opened, then, by ACTION:
//   follow       loads the URL like a browser (redirects followed, no proxy),
//                writes the loaded page's body to DIR/page and exits 0;
//   follow-stay  the same, then keeps running (as xdg-open may, until the
//                browser exits) until DIR/opened is removed, two minutes at most;
//   record       exits 0;
//   fail         exits 3.
#include <curl/curl.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Writes the file whole under another name first, so that a reader never sees
// it half-written.
void write_file(std::string const& path, std::string const& content) {
    std::string const temporary = path + ".partial";
    std::ofstream(temporary, std::ios::binary) << content;
    std::rename(temporary.c_str(), path.c_str());
}

std::size_t append_to_page(char* data, std::size_t size, std::size_t count, void* page) {
    static_cast<std::string*>(page)->append(data, size * count);
    return size * count;
}

std::string load(std::string const& url) {
    std::string page;
    CURL* const curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to_page);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
    CURLcode const outcome = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (outcome != CURLE_OK)
        return std::string("fake browser: ") + curl_easy_strerror(outcome);
    return page;
}

} // namespace

int main(int argc, char** argv) {
    std::string directory;
    std::string action;
    std::string url;
    for (int i = 1; i < argc; ++i) {
        std::string_view const argument = argv[i];
        if (argument.starts_with("--record="))
            directory = argument.substr(9);
        else if (argument.starts_with("--action="))
            action = argument.substr(9);
        else
            url = argument;
    }
    write_file(directory + "/opened", url);
    if (action == "fail")
        return 3;
    if (action == "record")
        return 0;
    write_file(directory + "/page", load(url));
    if (action == "follow-stay") {
        std::string const opened = directory + "/opened";
        for (int look = 0; look < 1200 && access(opened.c_str(), F_OK) == 0; ++look)
            usleep(100'000);
    }
    return 0;
}
