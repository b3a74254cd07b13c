#pragma once
// The abstract parser of a legacy web-service answer: it reads the finished
// future (and may write into an object context); subclasses implement parse
// and set errorEncountered when the answer cannot be read.

#include <memory>
#include <string_view>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNFuture.hpp"

namespace quelmodal {

inline constexpr std::string_view QMDParserNotImplementedException = "QMDParserNotImplementedException";

class QMDParser {
public:
    /// initWithFuture:managedObjectContext: clears errorEncountered and keeps both.
    QMDParser(std::shared_ptr<qmcore::QMCNFuture> future,
              std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext);
    virtual ~QMDParser() = default;

    /// Raises QMDParserNotImplementedException: calling the base is a programming error.
    virtual void parse();

    bool errorEncountered() const { return errorEncountered_; }
    void setErrorEncountered(bool errorEncountered) { errorEncountered_ = errorEncountered; }
    const std::shared_ptr<qmcore::QMCNFuture>& future() const { return future_; }
    void setFuture(std::shared_ptr<qmcore::QMCNFuture> future) { future_ = std::move(future); }
    const std::shared_ptr<coredata::NSManagedObjectContext>& managedObjectContext() const {
        return managedObjectContext_;
    }
    void setManagedObjectContext(std::shared_ptr<coredata::NSManagedObjectContext> context) {
        managedObjectContext_ = std::move(context);
    }

protected:
    /// The class name in the exception's reason.
    virtual std::string_view parserClassName() const { return "QMDParser"; }

private:
    bool errorEncountered_ = false;
    std::shared_ptr<qmcore::QMCNFuture> future_;
    std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext_;
};

}  // namespace quelmodal
