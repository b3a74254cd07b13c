#include "Platform/Foundation/Error.hpp"

#include "Platform/Foundation/Exception.hpp"

namespace foundation {

const UserInfo& Error::userInfo() const {
    static const auto* empty = new UserInfo();
    return *empty;
}

NSError::NSError(std::string domain, long code, UserInfo userInfo, ErrorPtr underlying)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)), underlying_(std::move(underlying)) {}

ErrorPtr NSError::make(std::string domain, long code, UserInfo userInfo, ErrorPtr underlying) {
    return std::make_shared<const NSError>(std::move(domain), code, std::move(userInfo), std::move(underlying));
}

ErrorPtr NSError::withDescription(std::string domain, long code, std::string description) {
    return make(std::move(domain), code, {{NSLocalizedDescriptionKey, std::move(description)}});
}

std::string NSError::localizedDescription() const {
    if (auto it = userInfo_.find(NSLocalizedDescriptionKey); it != userInfo_.end()) return it->second;
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

void resultAccessFailure(const char* what) { fatalError(what); }

}  // namespace foundation
