// fuzz_fixture.h: the dictionary and working directory the fuzz targets run against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/dictionary.h"

namespace veltra::fuzz {

// A small dictionary of Chinese and English words: DEFs with roles, marks, braces, the
// placeholder and extra text; Chinese words whose second bytes are "|", "@", "^", "}" and "]";
// English phrases; trees and both pair tables.
const test::Dictionary& FixtureDictionary();

// Makes a fresh temporary directory the current directory, once per process; it is removed
// when the process ends. The fuzzer's arguments are rewritten first, so that the corpus
// directories, input files and artifacts it names stay where the caller meant: paths are made
// absolute, and artifacts go to the caller's directory unless -artifact_prefix says otherwise.
void EnterFixtureDir(int* argc, char*** argv);

// Writes the fixture's VeltraCDR.idx and Veltra.idx into the current directory.
void WriteFixture();
// Loads the files of the current directory as a host would; aborts if they do not load.
void LoadFixture();

// Some queries, DEF texts and text units of the fixture (GBK), for seeds.
std::vector<std::string> SeedQueries();
std::vector<std::string> SeedDefs();
std::vector<std::string> SeedUnits();

// VGetItem of id with every selector; aborts when a text overruns the host buffer.
void ReadWithEverySelector(uint32_t id);
// Walks every tree to its end (and a few steps beyond it).
void WalkEveryTree();

// Reports a broken invariant and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

}  // namespace veltra::fuzz
