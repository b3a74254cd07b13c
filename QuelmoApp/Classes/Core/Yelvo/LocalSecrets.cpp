#include "QuelmoApp/Classes/Core/Yelvo/LocalSecrets.hpp"

#include "QuelmoApp/Generated/YelvoAuthToken.hpp"

namespace quelmoapp {

std::string_view LocalSecrets::yelvoAuthToken() { return generated::yelvoAuthToken; }

}  // namespace quelmoapp
