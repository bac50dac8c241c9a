// The region proposals on generated pages: sentences drawn in the school-book font at
// 300 dpi, the page turned a little and noisy, some with a drawing that must be left alone.
#include "ProposalFixtures.h"

#include "authoring/RegionProposer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using korvana::authoring::RegionProposal;
using korvana::authoring::RegionProposer;
using korvana::test::drawPage;
using korvana::test::edgeDistance;
using korvana::test::PageRecipe;

// How far each edge of a proposed box may lie from the drawn sentence's ink.
constexpr int kMostEdgeDistance = 10;

struct PageCase
{
    const char *name;
    PageRecipe recipe;
};

const PageCase kPages[] = {
    {"upright and clean, two sentences sharing a line",
     {{{QStringLiteral("Hello, I am Tom.")},
       {QStringLiteral("This is my school bag."), QStringLiteral("It is red.")},
       {QStringLiteral("What colour is your pencil?")}},
      0.0, 0.0, false, 1, 50}},
    {"turned clockwise, noisy, with a drawing below",
     {{{QStringLiteral("Look at the sun!")},
       {QStringLiteral("We have a big garden at home.")},
       {QStringLiteral("My mother likes green apples.")},
       {QStringLiteral("Where is the little cat?")}},
      1.2, 18.0, true, 7, 50}},
    {"turned the other way, noisier, smaller letters",
     {{{QStringLiteral("Good morning, Miss White.")},
       {QStringLiteral("Can you swim?"), QStringLiteral("Yes, I can.")},
       {QStringLiteral("There are six birds in the tree.")}},
      -0.8, 28.0, false, 11, 42}},
    {"a sentence running over two lines",
     {{{QStringLiteral("Please put your books and pencils")},
       {QStringLiteral("into your school bag."), QStringLiteral("Thank you.")},
       {QStringLiteral("Goodbye, children!")}},
      0.5, 12.0, false, 5, 50}},
};

// gtest names a failing case by this instead of the case's bytes.
void PrintTo(const PageCase &c, std::ostream *os) { *os << c.name; }

class RegionProposals : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(RegionProposals, EverySentenceIsProposedWithItsTextAndInkBox)
{
    const auto page = drawPage(GetParam().recipe);
    RegionProposer proposer;
    const QList<RegionProposal> proposals = proposer.propose(page.picture);
    EXPECT_TRUE(proposer.errorString().isEmpty()) << proposer.errorString().toStdString();

    ASSERT_EQ(proposals.size(), page.sentences.size());
    for (qsizetype i = 0; i < proposals.size(); ++i) {
        SCOPED_TRACE(page.sentences[i].text.toStdString());
        EXPECT_EQ(proposals[i].english, page.sentences[i].text);
        EXPECT_LE(edgeDistance(proposals[i].rect, page.sentences[i].ink), kMostEdgeDistance)
            << "proposed " << proposals[i].rect.x() << "," << proposals[i].rect.y() << " "
            << proposals[i].rect.width() << "x" << proposals[i].rect.height() << ", drawn "
            << page.sentences[i].ink.x() << "," << page.sentences[i].ink.y() << " "
            << page.sentences[i].ink.width() << "x" << page.sentences[i].ink.height();
        // The part after a line break continues the sentence of the part before.
        const bool continues = i > 0 && !QRegularExpression(QStringLiteral("[.!?]$")).match(page.sentences[i - 1].text).hasMatch();
        EXPECT_EQ(proposals[i].continuesPrevious, continues);
        EXPECT_GT(proposals[i].confidence, 0.5);
        EXPECT_LE(proposals[i].confidence, 1.0);
        if (!page.drawing.isEmpty()) {
            EXPECT_FALSE(proposals[i].rect.intersects(page.drawing));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, RegionProposals, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase> &param) {
                             std::string name;
                             for (const char *c = param.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(RegionProposer, PagesWithoutTextProposeNothing)
{
    RegionProposer proposer;
    // A null picture is a fault the caller hears of; a blank or drawing-only page is not.
    EXPECT_TRUE(proposer.propose(QImage()).isEmpty());
    EXPECT_FALSE(proposer.errorString().isEmpty());

    PageRecipe drawingOnly;
    drawingOnly.withPicture = true;
    drawingOnly.noise = 18.0;
    for (const PageRecipe &recipe : {PageRecipe{}, drawingOnly}) {
        const auto page = drawPage(recipe);
        EXPECT_TRUE(proposer.propose(page.picture).isEmpty());
        EXPECT_TRUE(proposer.errorString().isEmpty());
    }
}

TEST(RegionProposer, MissingLanguageIsReported)
{
    RegionProposer proposer(QStringLiteral("xx_no_such_language"));
    const auto page = drawPage(PageRecipe{{{QStringLiteral("One line.")}}});
    EXPECT_TRUE(proposer.propose(page.picture).isEmpty());
    EXPECT_TRUE(proposer.errorString().contains(QStringLiteral("xx_no_such_language")));
}

} // namespace
