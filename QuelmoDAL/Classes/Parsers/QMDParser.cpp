/*
 * Keeps the future and object context for subclasses, and makes a call of the base parse raise an
 * exception.
 */
#include "QuelmoDAL/Classes/Parsers/QMDParser.hpp"

#include "Platform/Foundation/Exception.hpp"

namespace quelmodal {

QMDParser::QMDParser(std::shared_ptr<qmcore::QMCNFuture> future,
                     std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext)
    : future_(std::move(future)), managedObjectContext_(std::move(managedObjectContext)) {}

void QMDParser::parse() {
    // parserClassName is virtual, so a subclass that overrides it is named in the message.
    foundation::NSException::raise(
        std::string(QMDParserNotImplementedException),
        "The method 'parse' must be implemented by subclasses of '" + std::string(parserClassName()) + "'.");
}

}  // namespace quelmodal
