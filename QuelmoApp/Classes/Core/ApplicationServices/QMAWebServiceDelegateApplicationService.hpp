#pragma once
// Becomes the delegate of the legacy web services in did-finish-launching; the delegate's duties join with the
// web-service work.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMAWebServiceDelegateApplicationService : public QMAApplicationService {};

}  // namespace quelmoapp
