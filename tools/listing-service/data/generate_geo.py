#!/usr/bin/env python3
"""Writes geo-locations.json: the fictional geography the local listing service
answers from. Deterministic (fixed seed), so a re-run gives the same file.

The country, its cantons, regions, places, postal codes, city districts and
agglomerations are invented; the names only sound like the four language areas.
Each entry has the document shape the geo API answers with (id, type, names,
urlNames, qm5) plus "parentPaths", the ids from the country down to the parent,
which clients ignore and the demo uses to name an area's canton.
"""

import json
import random
import unicodedata
from pathlib import Path

LANGS = ("en", "de", "fr", "it")

# The bracketed kind that qm5 names carry after the name (places carry none).
TYPE_LABELS = {
    "canton": {"en": "Canton", "de": "Kanton", "fr": "Canton", "it": "Cantone"},
    "region": {"en": "Region", "de": "Region", "fr": "Région", "it": "Regione"},
    "citydistrict": {"en": "District", "de": "Quartier", "fr": "Quartier", "it": "Quartiere"},
    "cityregion": {"en": "City region", "de": "Agglomeration", "fr": "Agglomération", "it": "Agglomerato"},
    "zip": {"en": "Postcode", "de": "PLZ", "fr": "NPA", "it": "NPA"},
    "country": {"en": "Country", "de": "Land", "fr": "Pays", "it": "Paese"},
}

# Prefixes of the URL names per kind and language.
URL_PREFIXES = {
    "place": {"en": "city", "de": "ort", "fr": "lieu", "it": "luogo"},
    "canton": {"en": "canton", "de": "kanton", "fr": "canton", "it": "cantone"},
    "region": {"en": "region", "de": "region", "fr": "region", "it": "regione"},
    "citydistrict": {"en": "district", "de": "quartier", "fr": "quartier", "it": "quartiere"},
    "cityregion": {"en": "cityregion", "de": "agglomeration", "fr": "agglomeration", "it": "agglomerato"},
    "zip": {"en": "zip", "de": "plz", "fr": "npa", "it": "npa"},
    "country": {"en": "country", "de": "land", "fr": "pays", "it": "paese"},
}

ID_KINDS = {"place": "city", "canton": "canton", "region": "region", "citydistrict": "citydistrict",
            "cityregion": "cityregion", "zip": "zip", "country": "country"}

COUNTRY = {"en": "Montavia", "de": "Montavien", "fr": "Montavie", "it": "Montavia"}

# code, language area, names per language (en, de, fr, it), first postal-code digits
CANTONS = [
    ("LM", "de", ("Lindmatt", "Lindmatt", "Lindmatt", "Lindmatta"), "10"),
    ("HB", "de", ("Hohenbrunn", "Hohenbrunn", "Hautefontaine", "Altafonte"), "12"),
    ("SR", "de", ("Seerain", "Seerain", "Seerain", "Serana"), "14"),
    ("BW", "de", ("Brüggwald", "Brüggwald", "Brüggwald", "Bruggovalle"), "16"),
    ("OA", "de", ("Oberach", "Oberach", "Haute-Ache", "Alta Aca"), "18"),
    ("VM", "fr", ("Val-Morin", "Morintal", "Val-Morin", "Valmorino"), "20"),
    ("BC", "fr", ("Bellecombe", "Bellecombe", "Bellecombe", "Bellacomba"), "22"),
    ("CJ", "fr", ("Châtel-Joux", "Châtel-Joux", "Châtel-Joux", "Castel Giura"), "24"),
    ("LS", "it", ("Lisora", "Lisoren", "Lisore", "Lisora"), "26"),
    ("MV", "it", ("Montevaro", "Montevaro", "Montevaro", "Montevaro"), "28"),
    ("PL", "rm", ("Plaunca", "Plaunca", "Plaunque", "Plaunca"), "30"),
    ("TV", "de", ("Thalvorn", "Thalvorn", "Thalvorn", "Valvorno"), "32"),
]

# Capitals and other towns with names of their own in other languages:
# canton code -> list of (en, de, fr, it, postal codes, city districts)
TOWNS = {
    "LM": [(("Lindmatt", "Lindmatt", "Lindmatt", "Lindmatta"), 4, ["old", "north", "lake", "station"])],
    "HB": [(("Hohenbrunn", "Hohenbrunn", "Hautefontaine", "Altafonte"), 3, ["old", "east", "hill"])],
    "SR": [(("Seerain", "Seerain", "Seerain", "Serana"), 2, [])],
    "BW": [(("Brüggwald", "Brüggwald", "Brüggwald", "Bruggovalle"), 2, [])],
    "OA": [(("Oberach", "Oberach", "Haute-Ache", "Alta Aca"), 2, [])],
    "VM": [(("Pontval", "Pontval", "Pontval", "Pontevalle"), 4, ["old", "south", "lake", "station", "west"])],
    "BC": [(("Bellecombe", "Bellecombe", "Bellecombe", "Bellacomba"), 2, [])],
    "CJ": [(("Châtel-Joux", "Châtel-Joux", "Châtel-Joux", "Castel Giura"), 2, [])],
    "LS": [(("Lisora", "Lisoren", "Lisore", "Lisora"), 3, ["old", "lake", "hill"])],
    "MV": [(("Montevaro", "Montevaro", "Montevaro", "Montevaro"), 2, [])],
    "PL": [(("Plaunca", "Plaunca", "Plaunque", "Plaunca"), 1, [])],
    "TV": [(("Thalvorn", "Thalvorn", "Thalvorn", "Valvorno"), 2, [])],
}

DISTRICTS = {
    "old": {"en": "Old Town", "de": "Altstadt", "fr": "Vieille-Ville", "it": "Città Vecchia"},
    "north": {"en": "North", "de": "Nord", "fr": "Nord", "it": "Nord"},
    "south": {"en": "South", "de": "Süd", "fr": "Sud", "it": "Sud"},
    "east": {"en": "East", "de": "Ost", "fr": "Est", "it": "Est"},
    "west": {"en": "West", "de": "West", "fr": "Ouest", "it": "Ovest"},
    "lake": {"en": "Lakeside", "de": "Seeufer", "fr": "Les Rives", "it": "Lungolago"},
    "station": {"en": "Station", "de": "Bahnhof", "fr": "Gare", "it": "Stazione"},
    "hill": {"en": "Hillside", "de": "Berghalde", "fr": "Coteau", "it": "Collina"},
}

# Agglomerations around the three largest towns.
CITY_REGIONS = ["LM", "VM", "LS"]
CITY_REGION_NAMES = {"en": "Greater {}", "de": "Agglomeration {}", "fr": "Agglomération de {}",
                     "it": "Agglomerato di {}"}

# Two regions per canton as (en, de, fr, it); a single name is the same in all four.
REGIONS = {
    "LM": [("Lower Lind Valley", "Unteres Lindtal", "Basse vallée de la Lind", "Bassa Valle della Lind"),
           ("Moosrücken",)],
    "HB": [("Brunnen Valley", "Brunnental", "Vallée de Brunnen", "Valle di Brunnen"), ("Hochplatten",)],
    "SR": [("Rain Lakeland", "Seeland am Rain", "Pays des lacs du Rain", "Terra dei laghi del Rain"), ("Rainberg",)],
    "BW": [("Waldhügel",), ("Lower Brügg", "Untere Brügg", "Basse-Brügg", "Bassa Brügg")],
    "OA": [("Ach Valley", "Achtal", "Vallée de l'Ache", "Valle dell'Aca"), ("Oberland am Ach",)],
    "VM": [("Morin Plateau", "Morin-Plateau", "Plateau de Morin", "Altopiano di Morin"), ("Rives du Lys",)],
    "BC": [("Haute-Combe",), ("Val d'Éran",)],
    "CJ": [("Franches-Joux",), ("Clos du Doubrin",)],
    "LS": [("Lisora Riviera", "Lisorer Riviera", "Riviera de Lisore", "Riviera di Lisora"), ("Valle Morena",)],
    "MV": [("Alto Varo",), ("Pian di Sole",)],
    "PL": [("Val Tumbra",), ("Surplaun",)],
    "TV": [("Vorderthal",), ("Hinterthal",)],
}

# City districts join town and district with a hyphen in German and French.
DISTRICT_JOINERS = {"en": " ", "de": "-", "fr": "-", "it": " "}

# Word pieces for the smaller places of each language area.
GERMAN = {
    "prefixes": ["", "", "", "Ober", "Unter", "Nieder", "Hinter", "Alt", "Neu"],
    "roots": ["Lind", "Buch", "Tann", "Erl", "Ros", "Wald", "Stein", "Moos", "Rüti", "Hasl", "Küs", "Wolf",
              "Egg", "Horn", "Brun", "Holz", "Grün", "Sonn", "Mühl", "Fels", "Bel", "Schön", "Grab", "Weiss"],
    "suffixes": ["wil", "dorf", "ingen", "berg", "bach", "au", "egg", "matt", "hausen", "ikon", "stetten",
                 "wangen", "felden", "halden"],
}
FRENCH = {
    "roots": ["Mont", "Val", "Chên", "Roch", "Cor", "Prév", "Bois", "Font", "Vill", "Saul", "Brév", "Lan",
              "Chav", "Ver", "Bel", "Mar", "Cour", "Gran"],
    "suffixes": ["ens", "ier", "ex", "ay", "ans", "eret", "ond", "elles", "ières", "ignac", "az", "ogne"],
    "forms": ["{}", "{}", "{}", "{}-sur-Lys", "{}-le-Haut", "Saint-{}", "{}-les-Prés", "Le {}"],
}
ITALIAN = {
    "roots": ["Cas", "Mont", "Ser", "Bor", "Lav", "Ros", "Cad", "Vig", "Sal", "Ter", "Pen", "Gor", "Mal",
              "Cer", "Bel", "Sor", "Gan", "Riv"],
    "suffixes": ["ino", "ago", "ello", "ona", "ate", "ezzo", "orno", "iano", "asco", "engo", "aro", "età"],
    "forms": ["{}", "{}", "{}", "{}", "San {}", "{} di Sopra", "{} Lago"],
}
ROMANSH = {
    "roots": ["Tschar", "Pign", "Vall", "Sclam", "Trun", "Zern", "Flur", "Sav", "Ardun", "Bel"],
    "suffixes": ["ems", "aun", "ugn", "enna", "ins", "ola", "ai", "ez"],
}


def generated_name(lang, rng):
    if lang == "de":
        prefix, root, suffix = rng.choice(GERMAN["prefixes"]), rng.choice(GERMAN["roots"]), rng.choice(
            GERMAN["suffixes"])
        return prefix + (root.lower() if prefix else root) + suffix
    if lang == "fr":
        stem = rng.choice(FRENCH["roots"]) + rng.choice(FRENCH["suffixes"])
        return rng.choice(FRENCH["forms"]).format(stem)
    if lang == "it":
        stem = rng.choice(ITALIAN["roots"]) + rng.choice(ITALIAN["suffixes"])
        return rng.choice(ITALIAN["forms"]).format(stem)
    return rng.choice(ROMANSH["roots"]) + rng.choice(ROMANSH["suffixes"])


def slug(text, lang):
    if lang == "de":
        for umlaut, spelled in (("ä", "ae"), ("ö", "oe"), ("ü", "ue"), ("Ä", "Ae"), ("Ö", "Oe"), ("Ü", "Ue")):
            text = text.replace(umlaut, spelled)
    text = "".join(c for c in unicodedata.normalize("NFD", text) if unicodedata.category(c) != "Mn")
    out = []
    for c in text.lower():
        out.append(c if c.isalnum() else "-")
    return "-".join(part for part in "".join(out).split("-") if part)


def names_with_native(localized, native):
    """Each language lists its own name first and the native name after it."""
    names = {}
    for lang in LANGS:
        own = localized[lang]
        names[lang] = [own] if own == native else [own, native]
    return names


def location(kind, ident, names, first_names, parents):
    label = TYPE_LABELS.get(kind)
    return {
        "id": ident,
        "type": kind,
        "names": {lang: names[lang] for lang in LANGS},
        "urlNames": {lang: URL_PREFIXES[kind][lang] + "-" + slug(first_names[lang], lang) for lang in LANGS},
        "qm5": {lang: first_names[lang] + (" [" + label[lang] + "]" if label else "") for lang in LANGS},
        "parentPaths": ["/".join(parents)] if parents else [],
    }


def per_lang(en, de, fr, it):
    return {"en": en, "de": de, "fr": fr, "it": it}


def build():
    rng = random.Random(20240611)
    out = []
    used_names = set()

    country_id = "geo-country-" + slug(COUNTRY["en"], "en")
    out.append(location("country", country_id, {lang: [COUNTRY[lang]] for lang in LANGS}, COUNTRY, []))

    for code, area, canton_names, zip_prefix in CANTONS:
        canton_local = per_lang(*canton_names)
        native = canton_local[area if area in LANGS else "de"]
        canton_id = "geo-canton-" + slug(native, "fr")
        out.append(location("canton", canton_id, names_with_native(canton_local, native), canton_local,
                            [country_id]))
        canton_path = [country_id, canton_id]

        region_ids = []
        for region_names in REGIONS[code]:
            region_local = per_lang(*region_names) if len(region_names) == 4 else {
                lang: region_names[0] for lang in LANGS}
            region_native = region_local[area if area in LANGS else "de"]
            region_id = "geo-region-" + slug(region_native, "fr")
            region_ids.append(region_id)
            out.append(location("region", region_id, names_with_native(region_local, region_native), region_local,
                                canton_path))

        zip_counter = [0]

        def next_zip():
            zip_counter[0] += 1
            return "%s%02d" % (zip_prefix, zip_counter[0] * 3 % 100)

        places = []
        for town_names, zip_count, districts in TOWNS[code]:
            places.append((per_lang(*town_names), zip_count, districts))
        place_count = 14 if code in ("LM", "VM", "LS") else 10
        while len(places) < place_count:
            name = generated_name(area, rng)
            if name in used_names:
                continue
            used_names.add(name)
            places.append(({lang: name for lang in LANGS}, 2 if rng.random() < 0.15 else 1, []))

        for index, (local, zip_count, districts) in enumerate(places):
            native = local[area if area in LANGS else "de"]
            used_names.add(native)
            place_id = "geo-city-" + slug(native, "fr")
            region_id = region_ids[index % len(region_ids)]
            place_path = canton_path + [region_id]
            out.append(location("place", place_id, names_with_native(local, native), local, place_path))
            for _ in range(zip_count):
                code_text = next_zip()
                zip_local = {lang: code_text + " " + local[lang] for lang in LANGS}
                zip_names = {lang: [zip_local[lang]] for lang in LANGS}
                out.append(location("zip", "geo-zip-" + code_text, zip_names, zip_local, place_path + [place_id]))
            for district in districts:
                district_local = {lang: local[lang] + DISTRICT_JOINERS[lang] + DISTRICTS[district][lang]
                                  for lang in LANGS}
                district_native = district_local[area if area in LANGS else "de"]
                out.append(location("citydistrict", "geo-citydistrict-" + slug(district_native, "fr"),
                                    names_with_native(district_local, district_native), district_local,
                                    place_path + [place_id]))
            if index == 0 and code in CITY_REGIONS:
                agglo_local = {lang: CITY_REGION_NAMES[lang].format(local[lang]) for lang in LANGS}
                out.append(location("cityregion", "geo-cityregion-" + slug(native, "fr"),
                                    {lang: [agglo_local[lang]] for lang in LANGS}, agglo_local, canton_path))

    ids = [entry["id"] for entry in out]
    duplicates = {i for i in ids if ids.count(i) > 1}
    if duplicates:
        raise SystemExit("duplicate ids: " + ", ".join(sorted(duplicates)))
    return out


def main():
    target = Path(__file__).with_name("geo-locations.json")
    entries = build()
    target.write_text(json.dumps(entries, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    print("wrote %d locations to %s" % (len(entries), target))


if __name__ == "__main__":
    main()
