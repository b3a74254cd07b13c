#!/usr/bin/env python3
"""Writes the listing data of the local listing service from geo-locations.json,
which it reads and leaves unchanged. Deterministic (fixed seed, gzip time 0), so
a re-run gives the same bytes:

- places.json: per place its centre and extent, its postal codes and city
  districts with their sub-centres; the member places of each region, canton,
  city region and the country.
- listings.tsv.gz: one line per listing, "id TAB index TAB hit TAB entry":
  the index holds what filters and sorts read, the hit is the entry as the
  standard search template projects it, the entry the whole listing document.
- listings-small.tsv.gz: every tenth line of it, for tests that need no more.
  Absolute addresses start with "{root}", which the service replaces with the
  address of its own host when it answers.

Everything is fictional: the coordinates lie in open sea (44.0-45.6 N,
31.0-27.0 W), phone numbers use the unassigned code +999.

    generate_listings.py [--count N] [--out DIR] [--check]

--out writes the files to DIR rather than beside this script (a larger data set
for a benchmark, say).
"""

import argparse
import datetime
import gzip
import importlib.util
import io
import json
import math
import random
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SEED = 20260115
REFERENCE_DATE = datetime.date(2026, 1, 15)
FIRST_ID = 3000000001
LANGS = ("en", "de", "fr", "it")
ROOT = "{root}"

LAT_RANGE = (44.0, 45.6)
LON_RANGE = (-31.0, -27.0)
KM_PER_DEG_LAT = 111.2


def load_geo_module():
    spec = importlib.util.spec_from_file_location("generate_geo", HERE / "generate_geo.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def km_to_deg(lat, north_km, east_km):
    return north_km / KM_PER_DEG_LAT, east_km / (KM_PER_DEG_LAT * math.cos(math.radians(lat)))


def offset(rng, lat, lon, sigma_km=None, max_km=None):
    if sigma_km is not None:
        north, east = rng.gauss(0, sigma_km), rng.gauss(0, sigma_km)
    else:
        distance, angle = max_km * math.sqrt(rng.random()), rng.uniform(0, 2 * math.pi)
        north, east = distance * math.cos(angle), distance * math.sin(angle)
    dlat, dlon = km_to_deg(lat, north, east)
    return round(lat + dlat, 6), round(lon + dlon, 6)


def distance_km(a, b):
    dlat = (a[0] - b[0]) * KM_PER_DEG_LAT
    dlon = (a[1] - b[1]) * KM_PER_DEG_LAT * math.cos(math.radians((a[0] + b[0]) / 2))
    return math.hypot(dlat, dlon)


# MARK: Geography


def build_places(geo, geo_module, rng):
    """Centres of cantons, places, postal codes and districts, and the member places of each area."""
    by_id = {entry["id"]: entry for entry in geo}
    parent = {entry["id"]: (entry["parentPaths"][0].split("/") if entry["parentPaths"] else []) for entry in geo}
    canton_language = {}
    for code, area, names, _ in geo_module.CANTONS:
        local = geo_module.per_lang(*names)
        native = local[area if area in LANGS else "de"]
        canton_language["geo-canton-" + geo_module.slug(native, "fr")] = "de" if area == "rm" else area

    cantons = [e["id"] for e in geo if e["type"] == "canton"]
    centres = {}
    for canton in cantons:
        # Canton centres keep 30 km apart so their places do not mix.
        while True:
            c = (round(rng.uniform(LAT_RANGE[0] + 0.2, LAT_RANGE[1] - 0.2), 6),
                 round(rng.uniform(LON_RANGE[0] + 0.3, LON_RANGE[1] - 0.3), 6))
            if all(distance_km(c, other) > 30 for other in centres.values()):
                centres[canton] = c
                break

    places = {}
    for entry in geo:
        if entry["type"] != "place":
            continue
        path = parent[entry["id"]]
        canton = next(p for p in path if p.startswith("geo-canton-"))
        region = next((p for p in path if p.startswith("geo-region-")), None)
        lat, lon = offset(rng, *centres[canton], max_km=15)
        places[entry["id"]] = {"id": entry["id"], "canton": canton, "region": region, "centre": [lat, lon],
                               "extentKm": 2.5, "zips": [], "districts": [],
                               "names": {lang: entry["names"][lang][0] for lang in LANGS},
                               "language": canton_language[canton]}
    capitals = {}
    for entry in geo:
        if entry["type"] == "place":
            canton = places[entry["id"]]["canton"]
            capitals.setdefault(canton, entry["id"])
    for entry in geo:
        if entry["type"] not in ("zip", "citydistrict"):
            continue
        place = places[parent[entry["id"]][-1]]
        lat, lon = offset(rng, *place["centre"], max_km=2.0)
        sub = {"id": entry["id"], "centre": [lat, lon]}
        if entry["type"] == "zip":
            sub["code"] = entry["id"][len("geo-zip-"):]
            place["zips"].append(sub)
        else:
            place["districts"].append(sub)
    for place in places.values():
        if place["districts"]:
            place["extentKm"] = 4.0

    members = {"geo-country-" + geo_module.slug(geo_module.COUNTRY["en"], "en"): sorted(places)}
    for place in places.values():
        members.setdefault(place["canton"], []).append(place["id"])
        if place["region"]:
            members.setdefault(place["region"], []).append(place["id"])
    for entry in geo:
        if entry["type"] != "cityregion":
            continue
        canton = parent[entry["id"]][-1]
        capital = places[capitals[canton]]
        members[entry["id"]] = sorted(
            p["id"] for p in places.values()
            if p["canton"] == canton and distance_km(p["centre"], capital["centre"]) <= 20)
    for key in members:
        members[key] = sorted(members[key])
    return places, capitals, members, by_id


# MARK: Listings

CATEGORY_CODES = {
    "APPT": "APARTMENT ATTIC_FLAT BACHELOR_FLAT DUPLEX FURNISHED_FLAT LOFT ROOF_FLAT SINGLE_ROOM TERRACE_FLAT STUDIO "
            "FLAT GARDEN_APARTMENT MAISONETTE ATTIC SHARED_APARTMENT",
    "HOUSE": "BIFAMILIAR_HOUSE FARM_HOUSE HOUSE MULTIPLE_DWELLING ROW_HOUSE SINGLE_HOUSE TERRACE_HOUSE VILLA CHALET "
             "BUNGALOW CASTLE RUSTICO HOME GRANNY_FLAT HOUSE_PART ENGADINE_HOUSE CAVE_HOUSE RUSTIC_HOUSE",
    "PARK": "DOUBLE_GARAGE OPEN_SLOT SINGLE_GARAGE UNDERGROUND_SLOT COVERED_SLOT BOAT_DRY_DOCK BOAT_LANDING_STAGE "
            "HORSE_BOX BOAT_MOORING COVERED_PARKING_PLACE_BIKE OUTDOOR_PARKING_PLACE_BIKE",
    "INDUS": "FACTORY GARAGE PARKING_SPACE PLOT OFFICE EXHIBITION_SPACE RETAIL WAREHOUSE WORKSHOP CAR_PARK "
             "FUEL_STATION RETAIL_SPACE HOSPITAL MINI_GOLF_COURSE NURSING_HOME RIDING_HALL SANATORIUM SAUNA SOLARIUM "
             "OLD_AGE_HOME INSTITUTION DISPLAY_WINDOW RESIDENTIAL_COMMERCIAL_BUILDING PATRICIAN_HOUSE SHOP "
             "ADVERTISING_AREA COMMERCIAL STORAGE_ROOM PRACTICE KIOSK GARDENING CHEESE_FACTORY BUTCHER BAKERY "
             "HAIRDRESSER SHOPPING_CENTRE INDUSTRIAL_OBJECT ARCADE ATELIER LIBRARY LABORATORY PARTY_ROOM "
             "CARPENTRY_SHOP DEPARTMENT_STORE",
    "GASTRO": "BED_AND_BREAKFAST HOTEL CAFE_BAR SQUASH_BADMINTON INDOOR_TENNIS_COURT TENNIS_COURT SPORTS_HALL "
              "CAMPGROUND OUTDOOR_SWIMMING_POOL INDOOR_SWIMMING_POOL GOLF_COURSE RESTAURANT COFFEEHOUSE BAR "
              "CLUB_DISCO CASINO MOVIE_THEATER MOTEL PUB",
    "AGRI": "FARM MOUNTAIN_FARM AGRICULTURAL_INSTALLATION",
    "PROP": "BUILDING_LAND AGRICULTURAL_LAND COMMERCIAL_LAND INDUSTRIAL_LAND",
    "GARDEN": "ALOTTMENT_GARDEN",
    "SECONDARY": "CELLAR_COMPARTMENT ATTIC_COMPARTMENT HOBBY_ROOM",
}
CATEGORY_CODES = {code: text.split() for code, text in CATEGORY_CODES.items()}
CODE_WEIGHTS = [("APPT", 55), ("HOUSE", 15), ("PARK", 10), ("INDUS", 10), ("PROP", 4), ("GASTRO", 2),
                ("SECONDARY", 2), ("AGRI", 1), ("GARDEN", 1)]

FLAGS = ["arePetsAllowed", "hasBalcony", "hasGardenShed", "hasCellar", "hasAttic", "hasStoreRoom", "hasDishwasher",
         "hasSteamer", "hasWashingMachine", "hasTumbleDryer", "hasCableTv", "hasFireplace", "hasNiceView",
         "hasLakeView", "hasMountainView", "onHillsideSouth", "isSmokingAllowed", "isWheelchairAccessible", "isQuiet",
         "isChildFriendly", "hasPlayground", "hasParking", "hasGarage", "hasDoubleGarage", "hasGarageUnderground",
         "hasChargingStation", "hasElevator", "hasSwimmingPool", "hasBuildingLawRestrictions",
         "hasConnectedBuildingLand", "isNewBuilding", "isRefurbished", "isPartiallyRefurbished", "isOldBuilding",
         "isMinergieGeneral", "hasTiledStove", "isCornerHouse", "isMiddleHouse", "hasFlatSharingCommunity",
         "isGroundFloorRaised", "hasPowerSupply", "hasWaterSupply", "hasGasSupply", "hasSewageSupply", "hasRamp",
         "hasLiftingPlatform", "isUnderRoof"]
RESIDENTIAL_FLAGS = FLAGS[:40]
LAND_FLAGS = ["hasBuildingLawRestrictions", "hasConnectedBuildingLand", "hasPowerSupply", "hasWaterSupply",
              "hasGasSupply", "hasSewageSupply", "onHillsideSouth", "hasNiceView", "hasLakeView", "hasMountainView"]
COMMERCIAL_FLAGS = ["hasRamp", "hasLiftingPlatform", "hasElevator", "hasParking", "isWheelchairAccessible",
                    "hasPowerSupply", "hasWaterSupply", "isNewBuilding", "isRefurbished", "isMinergieGeneral"]
PARKING_FLAGS = ["hasChargingStation", "isUnderRoof", "hasPowerSupply"]
SEARCH_FLAGS = ["hasBalcony", "arePetsAllowed", "isMinergieGeneral", "hasElevator", "isWheelchairAccessible",
                "isNewBuilding"]
DISTANCES = ["distancePublicTransport", "distanceShop", "distanceKindergarten", "distancePrimarySchool",
             "distanceHighSchool", "distanceMotorway"]

STREETS = {
    "de": ["Seestrasse", "Bahnhofstrasse", "Lindenweg", "Mattenhof", "Hinterdorf", "Kirchgasse", "Sonnenbergweg",
           "Obere Halde", "Rebenweg", "Mühlegasse"],
    "fr": ["Rue du Moulin", "Chemin des Vignes", "Route de la Gare", "Avenue du Lac", "Rue des Alpes",
           "Chemin du Verger", "Place du Marché", "Rue de l'Église"],
    "it": ["Via dei Castagni", "Piazza Grande", "Via al Lago", "Contrada Maggiore", "Via Stazione", "Vicolo del Sole",
           "Strada Vecchia"],
    "en": ["Lake Road", "Station Street", "Mill Lane", "Orchard Way"],
}
GIVEN = ["Anna", "Luca", "Sophie", "Marc", "Elena", "Jonas", "Chiara", "Noah", "Léa", "Reto", "Giulia", "Nina",
         "Matteo", "Claire", "Beat", "Sara", "Yann", "Mia", "Fabio", "Lena"]
FAMILY = ["Keller", "Rossi", "Dubois", "Meier", "Bernasconi", "Favre", "Brunner", "Morel", "Ferrari", "Huber",
          "Girard", "Steiner", "Colombo", "Baumann", "Rochat", "Lombardi", "Widmer", "Perret"]
AGENCY_WORDS = ["Immo", "Haus", "Casa", "Maison", "Wohn", "Terra", "Lago", "Alpen", "Vallée", "Seerain", "Montavia",
                "Nord", "Sud", "Horizon", "Punto", "Quadra"]
AGENCY_KINDS = ["Immobilien", "Immobilier", "Immobiliare", "Treuhand", "Verwaltungen", "Gérance", "Partner", "Group"]

KIND_WORDS = {
    "APPT": {"en": "flat", "de": "Wohnung", "fr": "appartement", "it": "appartamento"},
    "HOUSE": {"en": "house", "de": "Haus", "fr": "maison", "it": "casa"},
    "PARK": {"en": "parking space", "de": "Parkplatz", "fr": "place de parc", "it": "posteggio"},
    "INDUS": {"en": "commercial space", "de": "Gewerbefläche", "fr": "surface commerciale", "it": "spazio commerciale"},
    "GASTRO": {"en": "hospitality business", "de": "Gastrobetrieb", "fr": "établissement", "it": "esercizio"},
    "AGRI": {"en": "farm", "de": "Bauernhof", "fr": "ferme", "it": "fattoria"},
    "PROP": {"en": "plot of land", "de": "Grundstück", "fr": "terrain", "it": "terreno"},
    "GARDEN": {"en": "allotment garden", "de": "Schrebergarten", "fr": "jardin familial", "it": "orto"},
    "SECONDARY": {"en": "storage room", "de": "Abstellraum", "fr": "local", "it": "locale"},
}
ADJECTIVES = {
    "en": ["Bright", "Quiet", "Spacious", "Charming", "Modern", "Central", "Sunny"],
    "de": ["Helle", "Ruhige", "Grosszügige", "Charmante", "Moderne", "Zentrale", "Sonnige"],
    "fr": ["Lumineux", "Calme", "Spacieux", "Charmant", "Moderne", "Central", "Ensoleillé"],
    "it": ["Luminoso", "Tranquillo", "Spazioso", "Grazioso", "Moderno", "Centrale", "Soleggiato"],
}
ROOMS_WORD = {"en": "{r}-room", "de": "{r}-Zimmer-", "fr": "{r} pièces", "it": "{r} locali"}
SITUATIONS = {
    "en": ["Quiet area, a short walk from the station.", "Close to the lake and the old town.",
           "Schools and shops within walking distance."],
    "de": ["Ruhige Lage, wenige Gehminuten zum Bahnhof.", "Nahe am See und an der Altstadt.",
           "Schulen und Einkaufsmöglichkeiten zu Fuss erreichbar."],
    "fr": ["Quartier calme, à deux pas de la gare.", "Proche du lac et de la vieille ville.",
           "Écoles et commerces à distance de marche."],
    "it": ["Zona tranquilla, a pochi passi dalla stazione.", "Vicino al lago e al centro storico.",
           "Scuole e negozi raggiungibili a piedi."],
}
DESCRIPTIONS = {
    "en": ["<p>Open kitchen, oak floors and a <b>sunny balcony</b>.</p><ul><li>Laundry in the flat</li>"
           "<li>Cellar room</li></ul>", "Well kept property in {place}.<br>Viewings by appointment."],
    "de": ["<p>Offene Küche, Parkett und ein <b>sonniger Balkon</b>.</p><ul><li>Waschturm in der Wohnung</li>"
           "<li>Kellerabteil</li></ul>", "Gepflegte Liegenschaft in {place}.<br>Besichtigung nach Vereinbarung."],
    "fr": ["<p>Cuisine ouverte, parquet et <b>balcon ensoleillé</b>.</p><ul><li>Buanderie</li><li>Cave</li></ul>",
           "Bien entretenu à {place}.<br>Visites sur rendez-vous."],
    "it": ["<p>Cucina aperta, parquet e <b>balcone soleggiato</b>.</p><ul><li>Lavanderia</li><li>Cantina</li></ul>",
           "Stabile curato a {place}.<br>Visite su appuntamento."],
}
PLAN_TITLES = {"en": "Floor plan", "de": "Grundriss", "fr": "Plan", "it": "Pianta"}
DOCUMENT_TITLES = {"en": "Documentation", "de": "Dokumentation", "fr": "Documentation", "it": "Documentazione"}
BROCHURE_TITLES = {"en": "Sales brochure", "de": "Verkaufsbroschüre", "fr": "Brochure de vente",
                   "it": "Opuscolo di vendita"}


def weighted(rng, pairs):
    total = sum(w for _, w in pairs)
    x = rng.uniform(0, total)
    for value, w in pairs:
        x -= w
        if x <= 0:
            return value
    return pairs[-1][0]


def phone(rng, mobile=False):
    prefix = rng.choice(["76", "77", "78", "79"]) if mobile else rng.choice(["21", "31", "44", "61", "91"])
    return "+999 %s %03d %02d %02d" % (prefix, rng.randint(100, 999), rng.randint(0, 99), rng.randint(0, 99))


def person(rng, note=None):
    p = {"givenName": rng.choice(GIVEN), "familyName": rng.choice(FAMILY), "phone": phone(rng)}
    if rng.random() < 0.6:
        p["mobile"] = phone(rng, mobile=True)
    if note:
        p["note"] = note
    return p


def build_agencies(rng, places):
    place_list = sorted(places.values(), key=lambda p: p["id"])
    agencies = []
    names = set()
    while len(agencies) < 150:
        name = "%s %s" % (rng.choice(AGENCY_WORDS), rng.choice(AGENCY_KINDS))
        if rng.random() < 0.4:
            name += " " + rng.choice(FAMILY)
        if name in names:
            continue
        names.add(name)
        index = len(agencies) + 1
        home = rng.choice(place_list)
        zip_entry = rng.choice(home["zips"])
        agencies.append({
            "key": "agency-%03d" % index,
            "canton": home["canton"],
            "lister": {
                "name": name,
                "legalName": name + " AG",
                "phone": phone(rng),
                "mobile": phone(rng, mobile=True),
                "logoUrl": ROOT + "/image/upload/logos/agency-%03d.png" % index,
                "address": {"locality": home["names"][home["language"]], "postalCode": zip_entry["code"],
                            "street": "%s %d" % (rng.choice(STREETS[home["language"]]), rng.randint(1, 80))},
            },
        })
    return agencies


def allocate_locations(rng, places, capitals, count):
    """(place, zip, district) per listing: every zip >= 3, district >= 10, canton >= 100; then by weight."""
    place_list = sorted(places.values(), key=lambda p: p["id"])
    capital_ids = set(capitals.values())
    slots = []
    for place in place_list:
        for z in place["zips"]:
            slots += [(place["id"], z["id"], None)] * 3
        for d in place["districts"]:
            slots += [(place["id"], rng.choice(place["zips"])["id"], d["id"])] * 10

    def weight(place):
        return len(place["zips"]) * (8 if place["id"] in capital_ids else 1)

    def pick(candidates):
        place = weighted(rng, [(p, weight(p)) for p in candidates])
        if place["districts"] and rng.random() < 0.4:
            return (place["id"], rng.choice(place["zips"])["id"], rng.choice(place["districts"])["id"])
        return (place["id"], rng.choice(place["zips"])["id"], None)

    per_canton = {}
    for slot in slots:
        canton = places[slot[0]]["canton"]
        per_canton[canton] = per_canton.get(canton, 0) + 1
    for canton in sorted({p["canton"] for p in place_list}):
        members = [p for p in place_list if p["canton"] == canton]
        while per_canton.get(canton, 0) < 100:
            slots.append(pick(members))
            per_canton[canton] = per_canton.get(canton, 0) + 1
    while len(slots) < count:
        slots.append(pick(place_list))
    rng.shuffle(slots)
    return slots[:count]


def half_steps(rng, low, high):
    return rng.randint(int(low * 2), int(high * 2)) / 2


def number(value):
    """A float that is whole is written as an integer: the document's doubles accept both."""
    return int(value) if float(value).is_integer() else value


def characteristics(rng, code):
    c = {}

    def flags(names, share):
        for key in rng.sample(names, max(1, int(len(names) * share))):
            c[key] = rng.random() < 0.6

    if code == "APPT":
        rooms = half_steps(rng, 1, 6.5)
        c["numberOfRooms"] = number(rooms)
        c["livingSpace"] = number(round(25 + 22 * rooms + rng.uniform(-8, 12)))
        c["floor"] = rng.choice([-1, 0, 0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 8, 12])
        c["yearBuilt"] = rng.randint(1890, 2026)
        c["numberOfFloors"] = max(c["floor"] + 1, rng.randint(2, 8))
        c["numberOfBathrooms"] = 1 if rooms < 4 else rng.randint(1, 3)
        flags(RESIDENTIAL_FLAGS, 0.3)
    elif code == "HOUSE":
        rooms = half_steps(rng, 3.5, 9)
        c["numberOfRooms"] = number(rooms)
        c["livingSpace"] = number(round(40 + 24 * rooms + rng.uniform(-10, 30)))
        c["lotSize"] = rng.randint(250, 2200)
        c["cubage"] = rng.randint(450, 2600)
        c["numberOfFloors"] = rng.randint(1, 3)
        c["yearBuilt"] = rng.randint(1890, 2026)
        c["numberOfBathrooms"] = rng.randint(1, 4)
        c["numberOfToiletsGuest"] = rng.randint(0, 2)
        if rng.random() < 0.3:
            c["yearLastRenovated"] = rng.randint(max(c["yearBuilt"], 1990), 2026)
        if rng.random() < 0.1:
            c["numberOfApartments"] = rng.randint(2, 8)
        flags(RESIDENTIAL_FLAGS, 0.35)
    elif code in ("INDUS", "GASTRO"):
        total = rng.randint(40, 2500)
        c["totalFloorSpace"] = total
        c["singleFloorSpace"] = number(round(total / rng.randint(1, 4), 1))
        c["hallHeight"] = number(round(rng.uniform(2.6, 9.0), 1))
        c["floorLoad"] = rng.choice([300, 500, 750, 1000, 2000])
        c["ceilingHeight"] = number(round(rng.uniform(2.4, 4.0), 2))
        c["yearBuilt"] = rng.randint(1950, 2026)
        c["hasRamp"] = rng.random() < 0.4
        if rng.random() < 0.2:
            c["craneCapacity"] = rng.choice([2, 5, 10, 12.5])
        if rng.random() < 0.25:
            c["elevatorCapacity"] = rng.choice([630, 1000, 1600, 2500])
        if code == "GASTRO" and rng.random() < 0.5:
            c["grossPremium"] = "CHF %d'000" % rng.randint(20, 400)
        flags(COMMERCIAL_FLAGS, 0.5)
    elif code in ("PROP", "AGRI", "GARDEN"):
        c["lotSize"] = rng.randint(200, 25000) if code != "GARDEN" else rng.randint(150, 400)
        c["utilizationRatio"] = number(round(rng.uniform(0.2, 1.2), 2))
        if rng.random() < 0.5:
            c["utilizationRatioConstruction"] = number(round(rng.uniform(0.2, 0.9), 2))
        if code != "GARDEN":
            c["numberOfParcels"] = rng.randint(1, 4)
        flags(LAND_FLAGS, 0.5)
    elif code == "PARK":
        flags(PARKING_FLAGS, 0.67)
    else:  # SECONDARY
        c["totalFloorSpace"] = rng.randint(4, 40)
        c["floor"] = rng.choice([-2, -1, 0, 5])
    if code in ("APPT", "HOUSE", "INDUS", "GASTRO") or rng.random() < 0.3:
        for key in rng.sample(DISTANCES, rng.randint(2, 6)):
            c[key] = rng.choice([50, 120, 250, 400, 600, 900, 1500, 3000, 8000])
    return c


def surface(c):
    return c.get("livingSpace") or c.get("totalFloorSpace") or c.get("lotSize")


def prices(rng, code, offer, c):
    currency = "CHF" if rng.random() < 0.98 else rng.choice(["EUR", "XMU"])
    result = {"currency": currency}
    area = surface(c) or 1
    if offer == "RENT":
        if code in ("INDUS", "GASTRO") and rng.random() < 0.3:
            per_m2 = rng.randint(120, 380)
            rent = {"gross": per_m2, "interval": "YEAR", "area": "M2"}
        elif code == "PARK":
            rent = {"gross": rng.choice([60, 80, 100, 120, 150, 180, 220]), "interval": "MONTH", "area": "ALL"}
        else:
            base = {"APPT": 600 + 18 * area, "HOUSE": 1400 + 14 * area, "INDUS": 10 * area + 400,
                    "GASTRO": 12 * area + 800, "SECONDARY": 60 + 5 * area}.get(code, 150 + area / 20)
            gross = int(round(base * rng.uniform(0.8, 1.25), -1))
            extra = int(round(gross * rng.uniform(0.08, 0.18), -1))
            interval = weighted(rng, [("MONTH", 96), ("WEEK", 2), ("DAY", 1), ("YEAR", 1)])
            if interval == "WEEK":
                gross, extra = int(gross * 12 / 52), int(extra * 12 / 52)
            elif interval == "DAY":
                gross, extra = int(gross / 30), int(extra / 30)
            elif interval == "YEAR":
                gross, extra = gross * 12, extra * 12
            if rng.random() < 0.15:
                rent = {"net": gross - extra, "extra": extra, "interval": interval, "area": "ALL"}
            else:
                rent = {"gross": gross, "net": gross - extra, "extra": extra, "interval": interval, "area": "ALL"}
        result["rent"] = rent
    else:
        if code in ("PROP", "AGRI") and rng.random() < 0.3:
            buy = {"price": rng.randint(250, 1400), "area": "M2"}
        else:
            base = {"APPT": 4000 + 9500 * area, "HOUSE": 9000 * area + 150000, "PARK": 35000,
                    "INDUS": 4500 * area, "GASTRO": 5200 * area, "SECONDARY": 15000 + 1500 * area}.get(code, 120 * area)
            buy = {"price": int(round(base * rng.uniform(0.8, 1.3), -3)), "area": "ALL"}
            if rng.random() < 0.02:
                buy["price"] = 0
            if rng.random() < 0.1:
                buy["extra"] = int(round(buy["price"] * 0.01, -2))
        result["buy"] = buy
    return result


def monthly_rent(p, c):
    rent = p.get("rent")
    if not rent:
        return None
    amount = rent.get("gross")
    if amount is None:
        if rent.get("net") is None:
            return None
        amount = rent["net"] + (rent.get("extra") or 0)
    factor = {"MONTH": 1, "DAY": 30, "WEEK": 52 / 12, "YEAR": 1 / 12}.get(rent.get("interval", "MONTH"))
    if factor is None:
        return None
    if rent.get("area") == "M2":
        amount *= surface(c) or 0
    return round(amount * factor, 2)


def purchase_price(p, c):
    buy = p.get("buy")
    if not buy or buy.get("price") is None:
        return None
    if buy.get("area") == "M2":
        return buy["price"] * (c.get("lotSize") or 0)
    return buy["price"]


def localized_entry(rng, lang, primary, listing_id, code, c, place, pictures, extras):
    kind = KIND_WORDS[code][lang]
    adjective = rng.choice(ADJECTIVES[lang])
    rooms = c.get("numberOfRooms")
    if rooms and code in ("APPT", "HOUSE"):
        r = ("%g" % rooms)
        title = {"en": "%s %s %s in %s", "de": "%s %s%s in %s", "fr": "%s %s de %s à %s",
                 "it": "%s %s di %s a %s"}[lang]
        if lang == "en":
            title = title % (adjective, ROOMS_WORD[lang].format(r=r), kind, place)
        elif lang == "de":
            title = title % (adjective, ROOMS_WORD[lang].format(r=r), kind, place)
        else:
            title = title % (kind.capitalize(), adjective.lower(), ROOMS_WORD[lang].format(r=r), place)
    else:
        title = "%s %s – %s" % (adjective, kind, place)
    entry = {"text": {"title": title, "situation": rng.choice(SITUATIONS[lang]),
                      "description": rng.choice(DESCRIPTIONS[lang]).format(place=place)}}
    attachments = [{"type": "IMAGE", "url": url} for url in pictures]
    if lang == primary:
        attachments += extras(lang)
    entry["attachments"] = attachments
    urls = []
    if rng.random() < 0.3:
        urls.append({"type": "LINK", "value": ROOT + "/web/%s/listing/%s" % (lang, listing_id),
                     "title": {"en": "More", "de": "Mehr", "fr": "Plus", "it": "Altro"}[lang]})
    if rng.random() < 0.1:
        urls.append({"type": "VIRTUAL_TOUR", "value": ROOT + "/web/tour/%s" % listing_id})
    if rng.random() < 0.05:
        urls.append({"type": "YOUTUBE", "value": "https://video.invalid/watch?v=%s" % listing_id})
    if rng.random() < 0.03:
        urls.append({"type": rng.choice(["ARCHILOGIC", "DIRECT_LINK", "EMONITOR"]),
                     "value": ROOT + "/web/%s/listing/%s" % (lang, listing_id)})
    if urls:
        entry["urls"] = urls
    return entry


def iso_ms(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (moment.microsecond // 1000)


def epoch_ms(moment):
    return int(moment.timestamp() * 1000)


def make_listing(rng, index, slot, places, agencies):
    listing_id = str(FIRST_ID + index)
    place_id, zip_id, district_id = slot
    place = places[place_id]
    primary = place["language"]
    zip_entry = next(z for z in place["zips"] if z["id"] == zip_id)
    centre = next(d for d in place["districts"] if d["id"] == district_id)["centre"] if district_id else zip_entry[
        "centre"]
    lat, lon = offset(rng, *centre, sigma_km=0.8)
    offer = "RENT" if rng.random() < 0.65 else "BUY"
    code = weighted(rng, CODE_WEIGHTS)
    categories = [rng.choice(CATEGORY_CODES[code])]
    if len(CATEGORY_CODES[code]) > 1 and rng.random() < 0.25:
        second = rng.choice(CATEGORY_CODES[code])
        if second != categories[0]:
            categories.append(second)
    c = characteristics(rng, code)
    p = prices(rng, code, offer, c)
    tier = weighted(rng, [("STANDARD", 70), ("BASIC", 15), ("TOP", 10), ("PREMIUM", 5)])

    created = datetime.datetime(REFERENCE_DATE.year, REFERENCE_DATE.month, REFERENCE_DATE.day,
                                tzinfo=datetime.timezone.utc) - datetime.timedelta(
        seconds=rng.randint(3600, 240 * 86400), milliseconds=rng.randint(0, 999))
    updated = created + datetime.timedelta(seconds=rng.randint(0, 30 * 86400), milliseconds=rng.randint(0, 999))

    private = rng.random() < 0.2
    if private:
        owner = person(rng)
        lister = {"name": "%s %s" % (owner["givenName"], owner["familyName"]), "phone": owner["phone"],
                  "contacts": {"inquiry": owner}}
        agency_key = None
    else:
        local = [a for a in agencies if a["canton"] == place["canton"]]
        agency = rng.choice(local if local and rng.random() < 0.8 else agencies)
        agency_key = agency["key"]
        lister = json.loads(json.dumps(agency["lister"]))
        lister["contacts"] = {"inquiry": person(rng)}
        if rng.random() < 0.6:
            lister["contacts"]["viewing"] = person(rng, note=rng.choice([None, "Evenings only", "Mo–Fr"]))

    picture_count = rng.randint(3, 12) if code not in ("PARK", "GARDEN", "SECONDARY") else rng.randint(1, 4)
    pictures = [ROOT + "/image/upload/listing/%s/%d.jpg" % (listing_id, n) for n in range(1, picture_count + 1)]
    plan_count = rng.choice([0, 0, 1, 1, 2]) if code in ("APPT", "HOUSE", "INDUS", "GASTRO") else 0
    document = rng.random() < 0.4
    offer_logo = agency_key is not None and rng.random() < 0.1
    movie = rng.random() < 0.03

    def extras(lang):
        out = [{"type": "PLAN", "url": ROOT + "/image/upload/plans/%s/%d.png" % (listing_id, n),
                "title": PLAN_TITLES[lang]} for n in range(1, plan_count + 1)]
        if document:
            kind = "SALES_BROCHURE" if offer == "BUY" and rng.random() < 0.6 else "DOCUMENT"
            out.append({"type": kind, "url": ROOT + "/files/listing/%s/1.pdf" % listing_id,
                        "title": (BROCHURE_TITLES if kind == "SALES_BROCHURE" else DOCUMENT_TITLES)[lang],
                        "description": "PDF"})
        if offer_logo:
            out.append({"type": "OFFER_LOGO", "url": ROOT + "/image/upload/logos/%s.png" % agency_key})
        if movie:
            out.append({"type": "MOVIE", "url": ROOT + "/web/movie/%s" % listing_id})
        return out

    localization = {"primary": primary}
    for lang in LANGS:
        if lang == primary or rng.random() < 0.35:
            localization[lang] = localized_entry(rng, lang, primary, listing_id, code, c, place["names"][lang],
                                                 pictures, extras)

    reference = "%s#%s#%d#%s" % (agency_key or "private", listing_id[-5:], rng.randint(1, 99),
                                 rng.choice(["", "A", "west wing"]))
    if rng.random() < 0.05:
        reference = rng.choice(["REF-" + listing_id, "ab#1", reference + "### "])

    address = {"country": "XM", "locality": place["names"][primary], "postalCode": zip_entry["code"],
               "street": "%s %d" % (rng.choice(STREETS[primary]), rng.randint(1, 120))}
    has_coordinates = rng.random() >= 0.02
    if has_coordinates:
        address["geoCoordinates"] = {"latitude": lat, "longitude": lon}

    listing = {"id": listing_id, "address": address}
    available = None
    if rng.random() >= 0.4:
        available = REFERENCE_DATE + datetime.timedelta(days=rng.randint(-60, 180))
        listing["availableFrom"] = available.isoformat()
    listing["categories"] = categories
    listing["characteristics"] = c
    if rng.random() >= 0.1:
        listing["contactForm"] = {
            "deliveryFormat": weighted(rng, [("NORMAL", 80), ("NORMAL_JSON", 10), ("REM", 4), ("FLOWFACT", 3),
                                             ("COURTIERS_PARTENAIRES", 3)]),
            "size": weighted(rng, [("NO_ADDRESS", 50), ("MINI", 20), ("WITH_ADDRESS", 15), ("MAXI", 10),
                                   ("FLOWFACT", 5)])}
    listing["deleted"] = False
    listing["externalIds"] = {"propertyReferenceId": reference, "displayPropertyReferenceId": "%s-%s" % (
        (agency_key or "P")[-3:].upper(), listing_id[-6:])}
    listing["meta"] = {"createdAt": iso_ms(created), "updatedAt": iso_ms(updated)}
    listing["lister"] = lister
    listing["offerType"] = offer
    listing["prices"] = p
    listing["updatedAt"] = epoch_ms(updated)
    listing["version"] = rng.randint(1, 12)
    listing["localization"] = localization

    entry = {"id": listing_id, "listingType": {"type": tier}, "listing": listing,
             "remoteViewing": rng.random() < 0.15}
    if rng.random() < 0.6:
        entry["listerBranding"] = {"isQualityPartner": rng.random() < 0.4}

    index = {
        "offerType": offer, "categories": categories, "objectCategory": code, "tier": tier,
        "createdAt": epoch_ms(created), "place": place_id, "zip": zip_id, "district": district_id,
        "lat": lat if has_coordinates else None, "lon": lon if has_coordinates else None,
        "monthlyRent": monthly_rent(p, c), "purchasePrice": purchase_price(p, c),
        "availableFrom": available.isoformat() if available else None,
        "flags": [f for f in SEARCH_FLAGS if c.get(f) is True],
        "deleted": False,
        "pictures": picture_count, "plans": plan_count, "lister": agency_key,
    }
    for key in ("numberOfRooms", "livingSpace", "yearBuilt", "numberOfApartments", "cubage", "lotSize",
                "totalFloorSpace", "singleFloorSpace", "floor"):
        if key in c:
            index[key] = c[key]
    return entry, index


def standard_hit(entry):
    """The entry as the standard search template projects it."""
    listing = entry["listing"]
    address = {k: v for k, v in listing["address"].items() if k in (
        "country", "locality", "postalCode", "postOfficeBoxNumber", "region", "street", "streetAddition")}
    if "geoCoordinates" in listing["address"]:
        coordinates = listing["address"]["geoCoordinates"]
        address["geoCoordinates"] = {"latitude": coordinates["latitude"], "longitude": coordinates["longitude"]}
    projected = {"id": listing["id"], "address": address, "categories": listing["categories"],
                 "characteristics": {k: v for k, v in listing["characteristics"].items()
                                     if k in ("livingSpace", "numberOfRooms", "totalFloorSpace")}}
    for key in ("localization", "offerType", "prices", "lister"):
        if key in listing:
            projected[key] = listing[key]
    hit = {"id": entry["id"], "listing": projected, "listingType": {"type": entry["listingType"]["type"]},
           "remoteViewing": entry["remoteViewing"]}
    if "listerBranding" in entry:
        hit["listerBranding"] = entry["listerBranding"]
    return hit


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def build(count):
    geo_module = load_geo_module()
    geo = json.loads((HERE / "geo-locations.json").read_text(encoding="utf-8"))
    rng = random.Random(SEED)
    places, capitals, members, _ = build_places(geo, geo_module, rng)
    agencies = build_agencies(rng, places)
    slots = allocate_locations(rng, places, capitals, count)
    lines = []
    for i, slot in enumerate(slots):
        entry, index = make_listing(rng, i, slot, places, agencies)
        for text in (compact(index), compact(standard_hit(entry)), compact(entry)):
            if "\t" in text or "\n" in text:
                raise SystemExit("a listing text holds a tab or a line break")
        lines.append("\t".join([entry["id"], compact(index), compact(standard_hit(entry)), compact(entry)]))
    places_document = {
        "places": {pid: {k: v for k, v in p.items() if k != "names"} for pid, p in sorted(places.items())},
        "members": members,
        "capitals": capitals,
    }
    return lines, places_document


def gzip_bytes(text):
    buffer = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=buffer, mtime=0, compresslevel=9) as out:
        out.write(text.encode("utf-8"))
    return buffer.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--out", type=Path, default=HERE, help="the folder to write to")
    parser.add_argument("--check", action="store_true", help="fail unless the files on disk are what this writes")
    args = parser.parse_args()
    lines, places_document = build(args.count)
    args.out.mkdir(parents=True, exist_ok=True)
    outputs = {
        args.out / "listings.tsv.gz": gzip_bytes("\n".join(lines) + "\n"),
        args.out / "listings-small.tsv.gz": gzip_bytes("\n".join(lines[::10]) + "\n"),
        args.out / "places.json": (json.dumps(places_document, ensure_ascii=False, indent=None,
                                          separators=(",", ":"), sort_keys=True) + "\n").encode("utf-8"),
    }
    if args.check:
        stale = [path.name for path, data in outputs.items() if not path.exists() or path.read_bytes() != data]
        if stale:
            sys.exit("out of date: " + ", ".join(stale) + " (run generate_listings.py)")
        print("listing data up to date")
        return
    for path, data in outputs.items():
        path.write_bytes(data)
        print("wrote %s (%d bytes)" % (path.name, len(data)))


if __name__ == "__main__":
    main()
