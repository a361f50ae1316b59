// The product's web page, support mail address and update address, read
// from config.ini [Links] Homepage=, SupportEmail=, UpdateUrl=. Unset links
// hide their menu items; nothing is contacted unless UpdateUrl is set.
#pragma once

#include <string>

struct TProductLinks {
    std::string Homepage;
    std::string SupportEmail;
    std::string UpdateUrl;
    static TProductLinks Load(const std::string& configFile);
    static TProductLinks Load();
};
