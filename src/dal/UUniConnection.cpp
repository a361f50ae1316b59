#include "dal/UUniConnection.h"

#include <stdexcept>

void TUniConnection::Open() {
    throw std::runtime_error("TUniConnection.Open Error Provider \"" + ProviderName + "\" is not available");
}
