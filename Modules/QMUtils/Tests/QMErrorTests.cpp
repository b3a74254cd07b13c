#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.hpp"

namespace {

using qmutils::HttpError;
using qmutils::QMError;

TEST(HttpError, CarriesCategoryStatusAsCodeAndMessage) {
    HttpError notFound("Not found", 404);
    EXPECT_EQ(notFound.category(), "HttpError");
    EXPECT_EQ(notFound.code(), 404);
    EXPECT_EQ(notFound.statusCode(), 404);
    EXPECT_EQ(notFound.message(), "Not found");

    HttpError noResponse("Network Error: No HTTPURLResponse", -1);
    EXPECT_EQ(noResponse.code(), -1);
    EXPECT_EQ(noResponse.statusCode(), -1);
}

TEST(HttpError, TravelsAsPlatformErrorAndIsFoundAsQMError) {
    foundation::Result<int> failed(HttpError::make("Server error", 503));
    ASSERT_FALSE(failed.ok());
    const QMError* shape = qmutils::asQMError(failed.error());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->category(), "HttpError");
    EXPECT_EQ(shape->code(), 503);
    EXPECT_EQ(shape->message(), "Server error");
    // The platform side answers with the same code; it adds no text of its own.
    EXPECT_EQ(failed.error()->code(), 503);
    EXPECT_EQ(failed.error()->localizedDescription(), "The operation couldn’t be completed. (HttpError error 503.)");
}

TEST(HttpError, OtherErrorsAreNoQMError) {
    EXPECT_EQ(qmutils::asQMError(foundation::NSError::make("NSURLErrorDomain", -999)), nullptr);
    EXPECT_EQ(qmutils::asQMError(nullptr), nullptr);
}

}  // namespace
