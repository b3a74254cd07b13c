#pragma once
// The interface files of the form cells and header blocks, registered in the
// view controllers' resource bundle on first use.

namespace qmuiviewcontrollers {

void registerFormInterfaceFiles();

}  // namespace qmuiviewcontrollers
