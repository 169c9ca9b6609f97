/*
 * Checks an INI text held in memory: finding values, reading them as numbers or switches, and
 * editing them while the rest of the text stays byte for byte the same. An IniFile is built from a
 * string, changed through Set and its typed forms, and handed back by Text, without opening a
 * file. Several tests parse that text into a second IniFile, which shows what a later start would
 * read and not just what the first object remembers.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <optional>

namespace vexlor {
namespace {

// The first match wins, for keys and for sections: "KEY" hides the later "Key", and the second
// [Editor] is not searched, so "Late" is not found. Blanks around names and values are dropped,
// then one matching pair of quotes, which is how " kept blanks " keeps its blanks; the lone quote
// of "Half" stays.
TEST(IniFile, FindsKeysAsTheWindowsProfileFunctionsDo) {
  const IniFile ini(
      "; settings\r\n"
      "[Other]\r\n"
      "Key=other section\r\n"
      "  [ editor ]  \r\n"
      "  KEY  =  spaced value  \r\n"
      "Key=second of the same name\r\n"
      "Empty=\r\n"
      "Quoted=\" kept blanks \"\r\n"
      "Single='x'\n"
      "Half=\"x\n"
      "NoEquals\n"
      "Eq=a=b\n"
      "[Editor]\n"
      "Late=second section of the same name\n");
  struct Case {
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"key", "spaced value"}, {"Empty", ""},          {"quoted", " kept blanks "},
      {"Single", "x"},         {"Half", "\"x"},        {"NoEquals", std::nullopt},
      {"Eq", "a=b"},           {"Late", std::nullopt}, {"Missing", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.Get("EDITOR", c.key), c.value) << c.key;
  EXPECT_EQ(ini.Get("Other", "Key"), "other section");
  EXPECT_EQ(IniFile().Get("Editor", "Key"), std::nullopt);
}

TEST(IniFile, ReadsIntegersOnlyWhenTheWholeValueIsANumber) {
  struct Case {
    const char* text;
    int expected;
  };
  // 77 is the fallback. Hexadecimal may fill all 32 bits, so 0xFFFFFFFF reads as -1, but
  // 0x100000000 needs a 33rd bit and falls back. Decimal must fit a signed int: 2147483648 is one
  // too many and falls back instead of wrapping.
  const Case cases[] = {
      {"12", 12},
      {"-5", -5},
      {"+7", 7},
      {"0x1F", 31},
      {"0XfF", 255},
      {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"", 77},
      {"yes", 77},
      {"12abc", 77},
      {"0x", 77},
      {"1 2", 77},
      {"2147483648", 77},
      {"0x100000000", 77},
      {"1.5", 77},
      {"-", 77},
  };
  for (const Case& c : cases) {
    IniFile ini;
    ini.Set("s", "k", c.text);
    EXPECT_EQ(ini.GetInt("s", "k", 77), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(IniFile().GetInt("s", "k", 77), 77);
}

TEST(IniFile, ReadsBooleansAsIntegers) {
  IniFile ini("[s]\nzero=0\none=1\ntwo=2\nword=yes\nempty=\n");
  EXPECT_FALSE(ini.GetBool("s", "zero", true));
  EXPECT_TRUE(ini.GetBool("s", "one", false));
  EXPECT_TRUE(ini.GetBool("s", "two", false));
  // "yes" is no integer, so the answer is whatever fallback was passed; asking with both fallbacks
  // proves it.
  EXPECT_TRUE(ini.GetBool("s", "word", true));
  EXPECT_FALSE(ini.GetBool("s", "word", false));
  EXPECT_TRUE(ini.GetBool("s", "empty", true));
  ini.SetBool("s", "zero", true);
  ini.SetBool("s", "one", false);
  EXPECT_EQ(ini.Get("s", "zero"), "1");
  EXPECT_EQ(ini.Get("s", "one"), "0");
}

TEST(IniFile, WritingChangesOnlyTheKeysLineAndKeepsEveryOtherByte) {
  const std::string before =
      "; comment \xE9\xFF\n"
      "[Editor]\r\n"
      "samgame=3\n"
      "Unknown=kept\r\n"
      "\r\n"
      "[Other]\n"
      "SamGame=not this one\n"
      "tail without line end";
  IniFile ini(before);
  // The key's line is rewritten with the caller's spelling but keeps its own line end. "New" goes
  // below the section's last filled line, before the blank one, and the missing section goes to
  // the end, after the unfinished last line has been closed.
  ini.SetInt("editor", "SamGame", 1);
  ini.Set("Editor", "New", "v");
  ini.Set("Third", "A", "b");
  EXPECT_EQ(ini.Text(),
            "; comment \xE9\xFF\n"
            "[Editor]\r\n"
            "SamGame=1\n"
            "Unknown=kept\r\n"
            "New=v\r\n"
            "\r\n"
            "[Other]\n"
            "SamGame=not this one\n"
            "tail without line end\r\n"
            "[Third]\r\n"
            "A=b\r\n");

  // Files that end oddly still take the new section on a line of its own.
  for (const char* text : {"x\r", "\r", "[Editor", "x\n\r"}) {
    IniFile odd(text);
    odd.Set("Editor", "A", "1");
    EXPECT_EQ(IniFile(odd.Text()).Get("Editor", "A"), "1") << odd.Text();
  }
}

TEST(IniFile, WrittenTextsReadBackAsTheyWere) {
  const std::string texts[] = {
      "",
      "plain",
      " lead",
      "trail ",
      "\"quoted\"",
      "'single'",
      "a\"",
      "\"",
      "C:\\Games\\Sam\\",
      "\x01\x7F\x80\x81\xFF",
      "[Editor]",
      "a=b",
      "; not a comment",
  };
  // Reading strips outer blanks and one pair of quotes, so Set must protect texts such as " lead"
  // or "'single'" in a way that reading undoes.
  for (const std::string& text : texts) {
    IniFile ini;
    ini.Set("Editor", "Key", text);
    EXPECT_EQ(IniFile(ini.Text()).Get("Editor", "Key"), text) << ini.Text();
  }
  // A line break would start a line of its own.
  IniFile ini;
  ini.Set("Editor", "Key", "one\r\nInjected=1");
  EXPECT_EQ(IniFile(ini.Text()).Get("Editor", "Injected"), std::nullopt);
  // CR and LF each turn into one blank, hence the two blanks.
  EXPECT_EQ(IniFile(ini.Text()).Get("Editor", "Key"), "one  Injected=1");
}

}  // namespace
}  // namespace vexlor
