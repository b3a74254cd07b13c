#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/SampleData.hpp"

namespace searchlocationpicker {

// The country's largest places and cantons, in the geo service's answer form.
const std::string_view SampleData::popularLocations = R"json({
 "from": 0,
 "size": 20,
 "total": 18,
 "results": [
  {
   "geoLocation": {
    "id": "geo-city-lindmatt",
    "type": "place",
    "names": {
     "en": [
      "Lindmatt"
     ],
     "de": [
      "Lindmatt"
     ],
     "fr": [
      "Lindmatt"
     ],
     "it": [
      "Lindmatta",
      "Lindmatt"
     ]
    },
    "urlNames": {
     "en": "city-lindmatt",
     "de": "ort-lindmatt",
     "fr": "lieu-lindmatt",
     "it": "luogo-lindmatta"
    },
    "qm5": {
     "en": "Lindmatt",
     "de": "Lindmatt",
     "fr": "Lindmatt",
     "it": "Lindmatta"
    },
    "center": {
     "lat": 45.288323,
     "lon": -29.765977
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-lindmatt/geo-region-unteres-lindtal"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-pontval",
    "type": "place",
    "names": {
     "en": [
      "Pontval"
     ],
     "de": [
      "Pontval"
     ],
     "fr": [
      "Pontval"
     ],
     "it": [
      "Pontevalle",
      "Pontval"
     ]
    },
    "urlNames": {
     "en": "city-pontval",
     "de": "ort-pontval",
     "fr": "lieu-pontval",
     "it": "luogo-pontevalle"
    },
    "qm5": {
     "en": "Pontval",
     "de": "Pontval",
     "fr": "Pontval",
     "it": "Pontevalle"
    },
    "center": {
     "lat": 44.464641,
     "lon": -30.355145
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-val-morin/geo-region-plateau-de-morin"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-canton-lindmatt",
    "type": "canton",
    "names": {
     "en": [
      "Lindmatt"
     ],
     "de": [
      "Lindmatt"
     ],
     "fr": [
      "Lindmatt"
     ],
     "it": [
      "Lindmatta",
      "Lindmatt"
     ]
    },
    "urlNames": {
     "en": "canton-lindmatt",
     "de": "kanton-lindmatt",
     "fr": "canton-lindmatt",
     "it": "cantone-lindmatta"
    },
    "qm5": {
     "en": "Lindmatt [Canton]",
     "de": "Lindmatt [Kanton]",
     "fr": "Lindmatt [Canton]",
     "it": "Lindmatta [Cantone]"
    },
    "parentPaths": [
     "geo-country-montavia"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-hohenbrunn",
    "type": "place",
    "names": {
     "en": [
      "Hohenbrunn"
     ],
     "de": [
      "Hohenbrunn"
     ],
     "fr": [
      "Hautefontaine",
      "Hohenbrunn"
     ],
     "it": [
      "Altafonte",
      "Hohenbrunn"
     ]
    },
    "urlNames": {
     "en": "city-hohenbrunn",
     "de": "ort-hohenbrunn",
     "fr": "lieu-hautefontaine",
     "it": "luogo-altafonte"
    },
    "qm5": {
     "en": "Hohenbrunn",
     "de": "Hohenbrunn",
     "fr": "Hautefontaine",
     "it": "Altafonte"
    },
    "center": {
     "lat": 44.772472,
     "lon": -27.339422
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-hohenbrunn/geo-region-brunnental"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-lisora",
    "type": "place",
    "names": {
     "en": [
      "Lisora"
     ],
     "de": [
      "Lisoren",
      "Lisora"
     ],
     "fr": [
      "Lisore",
      "Lisora"
     ],
     "it": [
      "Lisora"
     ]
    },
    "urlNames": {
     "en": "city-lisora",
     "de": "ort-lisoren",
     "fr": "lieu-lisore",
     "it": "luogo-lisora"
    },
    "qm5": {
     "en": "Lisora",
     "de": "Lisoren",
     "fr": "Lisore",
     "it": "Lisora"
    },
    "center": {
     "lat": 44.755764,
     "lon": -27.828762
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-lisora/geo-region-riviera-di-lisora"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-bellecombe",
    "type": "place",
    "names": {
     "en": [
      "Bellecombe"
     ],
     "de": [
      "Bellecombe"
     ],
     "fr": [
      "Bellecombe"
     ],
     "it": [
      "Bellacomba",
      "Bellecombe"
     ]
    },
    "urlNames": {
     "en": "city-bellecombe",
     "de": "ort-bellecombe",
     "fr": "lieu-bellecombe",
     "it": "luogo-bellacomba"
    },
    "qm5": {
     "en": "Bellecombe",
     "de": "Bellecombe",
     "fr": "Bellecombe",
     "it": "Bellacomba"
    },
    "center": {
     "lat": 45.309433,
     "lon": -27.431827
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-bellecombe/geo-region-haute-combe"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-bruggwald",
    "type": "place",
    "names": {
     "en": [
      "Brüggwald"
     ],
     "de": [
      "Brüggwald"
     ],
     "fr": [
      "Brüggwald"
     ],
     "it": [
      "Bruggovalle",
      "Brüggwald"
     ]
    },
    "urlNames": {
     "en": "city-bruggwald",
     "de": "ort-brueggwald",
     "fr": "lieu-bruggwald",
     "it": "luogo-bruggovalle"
    },
    "qm5": {
     "en": "Brüggwald",
     "de": "Brüggwald",
     "fr": "Brüggwald",
     "it": "Bruggovalle"
    },
    "center": {
     "lat": 44.931237,
     "lon": -27.909847
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-bruggwald/geo-region-waldhugel"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-chatel-joux",
    "type": "place",
    "names": {
     "en": [
      "Châtel-Joux"
     ],
     "de": [
      "Châtel-Joux"
     ],
     "fr": [
      "Châtel-Joux"
     ],
     "it": [
      "Castel Giura",
      "Châtel-Joux"
     ]
    },
    "urlNames": {
     "en": "city-chatel-joux",
     "de": "ort-chatel-joux",
     "fr": "lieu-chatel-joux",
     "it": "luogo-castel-giura"
    },
    "qm5": {
     "en": "Châtel-Joux",
     "de": "Châtel-Joux",
     "fr": "Châtel-Joux",
     "it": "Castel Giura"
    },
    "center": {
     "lat": 44.405641,
     "lon": -28.726602
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-chatel-joux/geo-region-franches-joux"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-canton-lisora",
    "type": "canton",
    "names": {
     "en": [
      "Lisora"
     ],
     "de": [
      "Lisoren",
      "Lisora"
     ],
     "fr": [
      "Lisore",
      "Lisora"
     ],
     "it": [
      "Lisora"
     ]
    },
    "urlNames": {
     "en": "canton-lisora",
     "de": "kanton-lisoren",
     "fr": "canton-lisore",
     "it": "cantone-lisora"
    },
    "qm5": {
     "en": "Lisora [Canton]",
     "de": "Lisoren [Kanton]",
     "fr": "Lisore [Canton]",
     "it": "Lisora [Cantone]"
    },
    "parentPaths": [
     "geo-country-montavia"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-montevaro",
    "type": "place",
    "names": {
     "en": [
      "Montevaro"
     ],
     "de": [
      "Montevaro"
     ],
     "fr": [
      "Montevaro"
     ],
     "it": [
      "Montevaro"
     ]
    },
    "urlNames": {
     "en": "city-montevaro",
     "de": "ort-montevaro",
     "fr": "lieu-montevaro",
     "it": "luogo-montevaro"
    },
    "qm5": {
     "en": "Montevaro",
     "de": "Montevaro",
     "fr": "Montevaro",
     "it": "Montevaro"
    },
    "center": {
     "lat": 44.473626,
     "lon": -29.527793
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-montevaro/geo-region-alto-varo"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-oberach",
    "type": "place",
    "names": {
     "en": [
      "Oberach"
     ],
     "de": [
      "Oberach"
     ],
     "fr": [
      "Haute-Ache",
      "Oberach"
     ],
     "it": [
      "Alta Aca",
      "Oberach"
     ]
    },
    "urlNames": {
     "en": "city-oberach",
     "de": "ort-oberach",
     "fr": "lieu-haute-ache",
     "it": "luogo-alta-aca"
    },
    "qm5": {
     "en": "Oberach",
     "de": "Oberach",
     "fr": "Haute-Ache",
     "it": "Alta Aca"
    },
    "center": {
     "lat": 44.864131,
     "lon": -28.562815
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-oberach/geo-region-achtal"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-seerain",
    "type": "place",
    "names": {
     "en": [
      "Seerain"
     ],
     "de": [
      "Seerain"
     ],
     "fr": [
      "Seerain"
     ],
     "it": [
      "Serana",
      "Seerain"
     ]
    },
    "urlNames": {
     "en": "city-seerain",
     "de": "ort-seerain",
     "fr": "lieu-seerain",
     "it": "luogo-serana"
    },
    "qm5": {
     "en": "Seerain",
     "de": "Seerain",
     "fr": "Seerain",
     "it": "Serana"
    },
    "center": {
     "lat": 45.03453,
     "lon": -30.097946
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-seerain/geo-region-seeland-am-rain"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-canton-val-morin",
    "type": "canton",
    "names": {
     "en": [
      "Val-Morin"
     ],
     "de": [
      "Morintal",
      "Val-Morin"
     ],
     "fr": [
      "Val-Morin"
     ],
     "it": [
      "Valmorino",
      "Val-Morin"
     ]
    },
    "urlNames": {
     "en": "canton-val-morin",
     "de": "kanton-morintal",
     "fr": "canton-val-morin",
     "it": "cantone-valmorino"
    },
    "qm5": {
     "en": "Val-Morin [Canton]",
     "de": "Morintal [Kanton]",
     "fr": "Val-Morin [Canton]",
     "it": "Valmorino [Cantone]"
    },
    "parentPaths": [
     "geo-country-montavia"
    ]
   },
   "highlights": {}
  },
  {
   "geoLocation": {
    "id": "geo-city-thalvorn",
    "type": "place",
    "names": {
     "en": [
      "Thalvorn"
     ],
     "de": [
      "Thalvorn"
     ],
     "fr": [
      "Thalvorn"
     ],
     "it": [
      "Valvorno",
      "Thalvorn"
     ]
    },
    "urlNames": {
     "en": "city-thalvorn",
     "de": "ort-thalvorn",
     "fr": "lieu-thalvorn",
     "it": "luogo-valvorno"
    },
    "qm5": {
     "en": "Thalvorn",
     "de": "Thalvorn",
     "fr": "Thalvorn",
     "it": "Valvorno"
    },
    "center": {
     "lat": 44.449439,
     "lon": -27.56459
    },
    "parentPaths": [
     "geo-country-montavia/geo-canton-thalvorn/geo-region-vorderthal"
    ]
   },
   "highlights": {}
  }
 ]
})json";

}  // namespace searchlocationpicker
