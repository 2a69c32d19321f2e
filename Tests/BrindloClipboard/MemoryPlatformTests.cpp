/*
 * Checks the in-memory pasteboard and workspace that the other tests build on. The pasteboard
 * keeps declared types, their bytes and a change count, and it can refuse data, count requests and
 * report moves of its count. The workspace tracks which of its added applications is frontmost,
 * and those applications outlive it.
 */
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"

#include <gtest/gtest.h>

using namespace brindlo;

TEST(MemoryPasteboard, BehavesLikeAPasteboardForTheWriterAndReader) {
    MemoryPasteboard pasteboard;
    const QString text = u"public.utf8-plain-text"_qs;
    pasteboard.declareTypes({text, u"public.html"_qs});
    const std::int64_t declared = pasteboard.changeCount();
    // Only types named by the last declareTypes accept data, and filling them leaves the change
    // count where declaring put it.
    EXPECT_TRUE(pasteboard.setData("hi", text));
    EXPECT_FALSE(pasteboard.setData("x", u"public.png"_qs)); // not declared
    EXPECT_EQ(pasteboard.changeCount(), declared);           // setting data is no new change
    EXPECT_EQ(pasteboard.data(text), QByteArray("hi"));
    EXPECT_EQ(pasteboard.data(u"public.html"_qs), std::nullopt); // declared, never set

    pasteboard.setUndeliverable(text);
    EXPECT_EQ(pasteboard.data(text), std::nullopt);
    // Both reads of text are counted: the one that returned "hi" and the one refused after
    // setUndeliverable.
    EXPECT_EQ(pasteboard.dataRequestCount(text), 2);

    pasteboard.clearContents();
    EXPECT_GT(pasteboard.changeCount(), declared);
    EXPECT_TRUE(pasteboard.types().isEmpty());
    const QUrl file = QUrl::fromLocalFile(u"/tmp/a b"_qs);
    // The write succeeds even though only one of the two URLs is a local file; the https one is
    // dropped.
    EXPECT_TRUE(pasteboard.writeURLs({file, QUrl(u"https://example.com"_qs)}));
    EXPECT_EQ(pasteboard.types(), QStringList{u"public.file-url"_qs});
    EXPECT_EQ(pasteboard.fileURLs(), QList<QUrl>{file}); // file URLs only
}

TEST(MemoryPasteboard, ReportsMovesOfItsChangeCountOnlyWhenSwitchedOn) {
    MemoryPasteboard pasteboard;
    int reports = 0;
    // No report comes through until setReportingChanges, whatever moves the count.
    pasteboard.setOnChange([&] { ++reports; });
    pasteboard.setContents({u"public.utf8-plain-text"_qs});
    EXPECT_FALSE(pasteboard.reportsChanges());
    EXPECT_EQ(reports, 0);

    pasteboard.setReportingChanges();
    EXPECT_TRUE(pasteboard.reportsChanges());
    pasteboard.setContents({u"public.utf8-plain-text"_qs});
    pasteboard.bumpChangeCount();
    pasteboard.clearContents();
    // setContents, bumpChangeCount and clearContents each give one report.
    EXPECT_EQ(reports, 3);
}

TEST(MemoryWorkspace, ActivationBringsAnApplicationToTheFront) {
    auto workspace = std::make_unique<MemoryWorkspace>();
    EXPECT_EQ(workspace->frontmostApplication(), nullptr);
    auto editor = workspace->addApplication(u"org.example.Editor"_qs, u"Editor"_qs);
    auto terminal = workspace->addApplication(u"org.example.Terminal"_qs, std::nullopt);
    workspace->setFrontmost(editor);
    EXPECT_TRUE(editor->isActive());
    EXPECT_TRUE(terminal->activate());
    EXPECT_EQ(workspace->frontmostApplication(), terminal);
    EXPECT_FALSE(editor->isActive());
    // setFrontmost is not counted as an activation; only the activate call is.
    EXPECT_EQ(terminal->activationCount(), 1);

    // The application handles stay usable after their workspace is destroyed: activate then
    // returns false and nothing is active.
    workspace.reset();
    EXPECT_FALSE(terminal->isActive());
    EXPECT_FALSE(terminal->activate()); // its workspace is gone
}
