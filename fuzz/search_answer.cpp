// The search API's answers: any bytes give an error or an answer; a page's hits
// become stored listing records through the search mapper (one per hit, in hit
// order), which save and read back from the file as they were written, and the
// count form reads the same numbers; never a crash.

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiDataMapper.hpp"
#include "fuzz/DataLayerSupport.hpp"

using quelmodal::QMDEItem;
using quelmodal::SearchApiResponse;
using quelmodal::SearchApiShortResponse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& store = quelmofuzz::objectStore();
    const foundation::Data body(data, size);
    const foundation::JSONDecoder decoder;
    auto page = decoder.decode<SearchApiResponse>(body);
    auto count = decoder.decode<SearchApiShortResponse>(body);
    if (page) {
        quelmofuzz::check(count.ok(), "an answer with hits also reads as a count");
        const auto& a = page.value();
        const auto& b = count.value();
        quelmofuzz::check(a.from == b.from && a.size == b.size && a.total == b.total && a.maxFrom == b.maxFrom,
                          "both readings give the same numbers");
        quelmodal::SearchApiDataMapper mapper(store.managedObjectContext());
        const auto hits = a.results.size();
        auto items = mapper.convertItems(quelmodal::ListingsResponse{a.results}, std::nullopt);
        quelmofuzz::check(items.ok() && items.value().size() == hits, "the hits become one record each");
        for (std::size_t i = 0; i < hits; ++i)
            quelmofuzz::check(items.value()[i]->advID() == a.results[i].advId, "each hit's record carries its id");
        quelmofuzz::check(quelmofuzz::mainContext().save().ok(), "the records of an answer save");
        quelmofuzz::checkReadsBack(std::string(QMDEItem::entityName));
        quelmofuzz::emptyStore({std::string(QMDEItem::entityName)});
    }
    return 0;
}
