#include <map>
#include <string>

#include "ocr/ocr_engine.h"

namespace folica {

const std::map<std::string, std::string>& getTessToDisplayNameMap() {
  static const std::map<std::string, std::string> m = {
      {"afr", "Afrikaans"}, {"amh", "Amharic"}, {"ara", "Arabic"}, {"asm", "Assamese"},
      {"aze", "Azerbaijani"}, {"bel", "Belarussian"}, {"ben", "Bengali"}, {"bod", "Tibetan"},
      {"bos", "Bosnian"}, {"bre", "Breton"}, {"bul", "Bulgarian"}, {"cat", "Catalan"},
      {"ceb", "Cebuano"}, {"ces", "Czech"}, {"chi_sim", "ChinesePRC"}, {"chi_tra", "ChineseTraditional"},
      {"chr", "Cherokee"}, {"cos", "Corsican"}, {"cym", "Welsh"}, {"dan", "Danish"},
      {"deu", "German"}, {"div", "Dhivehi"}, {"dzo", "Dzongkha"}, {"ell", "Greek"},
      {"eng", "English"}, {"enm", "EnglishOld"}, {"epo", "Esperanto"}, {"est", "Estonian"},
      {"eus", "Basque"}, {"fao", "Faeroese"}, {"fas", "Farsi"}, {"fil", "Filipino"},
      {"fin", "Finnish"}, {"fra", "French"}, {"fry", "Frisian"}, {"gla", "GaelicScottish"},
      {"gle", "Irish"}, {"glg", "Galician"}, {"guj", "Gujarati"}, {"hat", "Haitian"},
      {"hau", "Hausa"}, {"heb", "Hebrew"}, {"hin", "Hindi"}, {"hrv", "Croatian"},
      {"hun", "Hungarian"}, {"hye", "Armenian"}, {"ibo", "Igbo"}, {"iku", "Inuktitut"},
      {"ind", "Indonesian"}, {"isl", "Icelandic"}, {"ita", "Italian"}, {"jav", "Javanese"},
      {"jpn", "Japanese"}, {"kan", "Kannada"}, {"kat", "Georgian"}, {"kaz", "Kazakh"},
      {"khm", "Khmer"}, {"kir", "Kirghiz"}, {"kor", "Korean"}, {"kur", "Kurdish"},
      {"lao", "Lao"}, {"lat", "Latin"}, {"lav", "Latvian"}, {"lit", "Lithuanian"},
      {"ltz", "Luxembourgish"}, {"mal", "Malayalam"}, {"mar", "Marathi"}, {"mkd", "Macedonian"},
      {"mlt", "Maltese"}, {"mon", "Mongolian"}, {"mri", "Maori"}, {"msa", "Malay"},
      {"mya", "Burmese"}, {"nep", "Nepali"}, {"nld", "Dutch"}, {"nor", "Norwegian"},
      {"oci", "Occitan"}, {"ori", "Oriya"}, {"pan", "Punjabi"}, {"pol", "Polish"},
      {"por", "Portuguese"}, {"pus", "Pashto"}, {"que", "Quechua"}, {"ron", "Romanian"},
      {"rus", "Russian"}, {"san", "Sanskrit"}, {"sin", "Sinhala"}, {"slk", "Slovak"},
      {"slv", "Slovenian"}, {"snd", "Sindhi"}, {"som", "Somali"}, {"spa", "Spanish"},
      {"sqi", "Albanian"}, {"srp", "SerbianCyrillic"}, {"srp_latn", "SerbianLatin"}, {"sun", "Sundanese"},
      {"swa", "Swahili"}, {"swe", "Swedish"}, {"syr", "Syriac"}, {"tam", "Tamil"},
      {"tat", "Tatar"}, {"tel", "Telugu"}, {"tgk", "Tajik"}, {"tha", "Thai"},
      {"tir", "Tigrinya"}, {"ton", "Tongan"}, {"tur", "Turkish"}, {"uig", "Uyghur"},
      {"ukr", "Ukrainian"}, {"urd", "Urdu"}, {"uzb", "Uzbek"}, {"vie", "Vietnamese"},
      {"yid", "Yiddish"}, {"yor", "Yoruba"}, {"zul", "Zulu"},
  };
  return m;
}

std::string displayNameToTessCode(const std::string& name) {
  static const std::map<std::string, std::string> reverseMap = [] {
    std::map<std::string, std::string> r;
    for (const auto& [code, display] : getTessToDisplayNameMap()) r.emplace(display, code);
    return r;
  }();
  auto it = reverseMap.find(name);
  return it == reverseMap.end() ? name : it->second;
}

}  // namespace folica
