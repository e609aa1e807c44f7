// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/DocumentKind.h"
#include "quorvenda/core/EngineError.h"

#include <gtest/gtest.h>

namespace quorvenda {
namespace {

// Pins the names and tables that the engine's errors and document kinds are exchanged by. Each
// table row is checked both ways, from value to raw string and back, so a renamed case or a
// changed string fails here. Near misses of a raw string must give no value at all. The failure
// exception is tested for carrying its error case and showing the raw name as its message.
TEST(EngineErrorTest, RawValuesRoundTripExactly) {
  const struct {
    EngineError error;
    const char* raw;
  } kCases[] = {
      {EngineError::unreadable, "unreadable"},   {EngineError::passwordProtected, "passwordProtected"},
      {EngineError::unsupported, "unsupported"}, {EngineError::outputFailed, "outputFailed"},
      {EngineError::empty, "empty"},             {EngineError::tooLarge, "tooLarge"},
  };
  // Equal sizes must hold before the loop, which indexes allCases by the table's positions; the
  // order is part of the check.
  ASSERT_EQ(std::size(kCases), EngineErrors::allCases.size());
  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    EXPECT_EQ(EngineErrors::allCases[k], kCases[k].error) << "allCases order at " << k;
    EXPECT_EQ(code(kCases[k].error), kCases[k].raw);
    EXPECT_EQ(rawValue(kCases[k].error), code(kCases[k].error));
    EXPECT_EQ(engineErrorFromRaw(kCases[k].raw), kCases[k].error);
  }
}

TEST(EngineErrorTest, ConstructionFromRawIsCaseSensitiveAndUntrimmed) {
  for (const char* raw : {"Unreadable", "", " tooLarge", "toolarge", "tooLarge "})
    EXPECT_FALSE(engineErrorFromRaw(raw)) << '"' << raw << '"';
}

TEST(EngineErrorTest, FailureCarriesItsCase) {
  try {
    throw EngineFailure(EngineError::passwordProtected);
  } catch (const std::exception& e) {
    // Catching the base class shows that general handlers also see the raw name. The reference
    // cast below throws if the exception is of another type.
    EXPECT_STREQ(e.what(), "passwordProtected");
    EXPECT_EQ(dynamic_cast<const EngineFailure&>(e).error(), EngineError::passwordProtected);
  }
}

TEST(DocumentKindTest, Table) {
  // The columns differ on purpose: a JPEG has the raw value jpeg but the label JPG and extension
  // jpg, and HEIC is written out as JPEG.
  const struct {
    DocumentKind kind;
    const char* raw;
    const char* label;
    bool isImage;
    OutputType outputType;
    const char* extension;
  } kCases[] = {
      {DocumentKind::pdf, "pdf", "PDF", false, OutputType::pdf, "pdf"},
      {DocumentKind::jpeg, "jpeg", "JPG", true, OutputType::jpeg, "jpg"},
      {DocumentKind::png, "png", "PNG", true, OutputType::png, "png"},
      {DocumentKind::heic, "heic", "HEIC", true, OutputType::jpeg, "jpg"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DocumentKinds::rawValue(c.kind), c.raw);
    EXPECT_EQ(DocumentKinds::fromRaw(c.raw), c.kind);
    EXPECT_EQ(DocumentKinds::label(c.kind), c.label);
    EXPECT_EQ(DocumentKinds::isImage(c.kind), c.isImage);
    EXPECT_EQ(DocumentKinds::outputType(c.kind), c.outputType);
    EXPECT_EQ(DocumentKinds::outputExtension(c.kind), c.extension);
  }
}

TEST(DocumentKindTest, RawValueJpgIsNoKind) {
  // An output extension or a label is not accepted in place of the raw value.
  EXPECT_FALSE(DocumentKinds::fromRaw("jpg"));
  EXPECT_FALSE(DocumentKinds::fromRaw("PDF"));
  EXPECT_FALSE(DocumentKinds::fromRaw(""));
}

} // namespace
} // namespace quorvenda
