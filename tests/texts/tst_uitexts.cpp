#include "shell/Translate.h"
#include "shell/UserPreferences.h"
#include "texts/UiTextTable.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList placeholders(const QString &text)
{
    static const QRegularExpression re(u"%[sdive]"_s);
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}
} // namespace

class TestUiTexts : public QObject
{
    Q_OBJECT
private slots:
    void tableShape()
    {
        const QList<UiTextEntry> &rows = UiTextTable::entries();
        // The given table, then the program's own rows in one block after it.
        constexpr qsizetype kGivenRows = 663;
        QVERIFY(rows.size() >= kGivenRows);
        QSet<QString> distinct;
        QSet<QString> added;
        int withPlaceholders = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString eng = rows[i].english();
            const QStringList expected = placeholders(eng);
            if (i < kGivenRows) {
                distinct.insert(eng);
                if (!expected.isEmpty())
                    ++withPlaceholders;
            } else {
                // A later row with an English text already present would never be found.
                QVERIFY2(!distinct.contains(eng) && !added.contains(eng),
                         qPrintable(u"row %1 repeats %2"_s.arg(i).arg(eng)));
                added.insert(eng);
            }
            for (const char *code : UiTextEntry::codes()) {
                const QString text = rows[i].text(QLatin1String(code));
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(u"row %1 %2 empty"_s.arg(i).arg(QLatin1String(code))));
                QVERIFY2(placeholders(text) == expected,
                         qPrintable(u"row %1 %2 placeholders: %3"_s.arg(i).arg(QLatin1String(code), text)));
                if (eng.contains(u"Tavrelune"_s))
                    QVERIFY2(text.contains(u"Tavrelune"_s), qPrintable(u"row %1 %2"_s.arg(i).arg(QLatin1String(code))));
            }
        }
        QCOMPARE(distinct.size(), 572);
        QCOMPARE(withPlaceholders, 50);
    }

    void givenRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("row 0") << 0 << QStringList{u"%d deletion & %i insertion"_s, u"%d 個刪除 & %i 個插入"_s, u"%d 个删除 & %i 个插入"_s, u"%d eliminación y %i inserción"_s, u"%d हटाना और %i सम्मिलन"_s, u"%d حذف و %i إدراج"_s};
        QTest::newRow("row 57") << 57 << QStringList{u"Error"_s, u"錯誤"_s, u"错误"_s, u"Error"_s, u"त्रुटि"_s, u"خطأ"_s};
        QTest::newRow("row 58") << 58 << QStringList{u"Error restoring %s: %s"_s, u"還原 %s 時發生錯誤：%s"_s, u"还原 %s 时发生错误：%s"_s, u"Error al restaurar %s: %s"_s, u"%s को पुनर्स्थापित करने में त्रुटि: %s"_s, u"خطأ في استعادة %s: %s"_s};
        QTest::newRow("row 90") << 90 << QStringList{u"No results found."_s, u"找不到結果。"_s, u"未找到结果。"_s, u"No se encontraron resultados."_s, u"कोई परिणाम नहीं मिला।"_s, u"لم يتم العثور على نتائج."_s};
        QTest::newRow("row 92") << 92 << QStringList{u"None"_s, u"無"_s, u"无"_s, u"Ninguno"_s, u"कोई नहीं"_s, u"لا شيء"_s};
        QTest::newRow("row 211") << 211 << QStringList{u"Clear All"_s, u"清除全部"_s, u"清除全部"_s, u"Borrar todo"_s, u"सभी साफ़ करें"_s, u"مسح الكل"_s};
        QTest::newRow("row 245") << 245 << QStringList{u"Pin Tavrelune"_s, u"置頂 Tavrelune"_s, u"置顶 Tavrelune"_s, u"Fijar Tavrelune"_s, u"Tavrelune पिन करें"_s, u"تثبيت Tavrelune"_s};
        QTest::newRow("row 258") << 258 << QStringList{u"Unpin Tavrelune"_s, u"取消置頂 Tavrelune"_s, u"取消置顶 Tavrelune"_s, u"Desfijar Tavrelune"_s, u"Tavrelune अनपिन करें"_s, u"إلغاء تثبيت Tavrelune"_s};
        QTest::newRow("row 266") << 266 << QStringList{u"Clear all"_s, u"全部清除"_s, u"全部清除"_s, u"Borrar todo"_s, u"सभी साफ़ करें"_s, u"مسح الكل"_s};
        QTest::newRow("row 591") << 591 << QStringList{u"None"_s, u"無"_s, u"无"_s, u"Ninguno"_s, u"कोई नहीं"_s, u"بلا"_s};
        QTest::newRow("row 646") << 646 << QStringList{u"Remove from Favourites"_s, u"從收藏中移除"_s, u"从收藏中移除"_s, u"Eliminar de favoritos"_s, u"पसंदीदा से हटाएँ"_s, u"إزالة من المفضلات"_s};
        QTest::newRow("row 650") << 650 << QStringList{u"Remove from favourites"_s, u"從收藏中移除"_s, u"从收藏中移除"_s, u"Eliminar de favoritos"_s, u"पसंदीदा से हटाएँ"_s, u"إزالة من المفضلات"_s};
        QTest::newRow("row 653") << 653 << QStringList{u"Cannot create the file at %v: %e"_s, u"無法在 %v 建立檔案：%e"_s, u"无法在 %v 创建文件：%e"_s, u"No se puede crear el archivo en %v: %e"_s, u"%v पर फ़ाइल नहीं बनाई जा सकती: %e"_s, u"لا يمكن إنشاء الملف في %v: %e"_s};
        QTest::newRow("row 654") << 654 << QStringList{u"Cannot update the file at %v: %e"_s, u"無法更新位於 %v 的檔案：%e"_s, u"无法更新位于 %v 的文件：%e"_s, u"No se puede actualizar el archivo en %v: %e"_s, u"%v पर फ़ाइल को अपडेट नहीं किया जा सकता: %e"_s, u"لا يمكن تحديث الملف في %v: %e"_s};
        QTest::newRow("row 655") << 655 << QStringList{u"No results found"_s, u"找不到結果"_s, u"找不到结果"_s, u"No se encontraron resultados"_s, u"कोई परिणाम नहीं मिला"_s, u"لم يتم العثور على نتائج"_s};
        QTest::newRow("row 658") << 658 << QStringList{u"%s day ago"_s, u"%s 天前"_s, u"%s 天前"_s, u"hace %s día"_s, u"%s दिन पहले"_s, u"منذ %s يوم"_s};
        QTest::newRow("row 659") << 659 << QStringList{u"%s days ago"_s, u"%s 天前"_s, u"%s 天前"_s, u"hace %s días"_s, u"%s दिन पहले"_s, u"منذ %s أيام"_s};
        QTest::newRow("row 660") << 660 << QStringList{u"More (%v)"_s, u"更多 (%v)"_s, u"更多 (%v)"_s, u"Más (%v)"_s, u"और (%v)"_s, u"المزيد (%v)"_s};
    }
    void givenRows()
    {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        const UiTextEntry &entry = UiTextTable::entries().at(row);
        for (int i = 0; i < UiTextEntry::kLanguageCount; ++i)
            QCOMPARE(entry.text(QLatin1String(UiTextEntry::codes()[size_t(i)])), texts.at(i));
    }

    void lookupUsesTheFirstRowInEachLanguage()
    {
        UserPreferences::language = LocaleCode::ar;
        QCOMPARE(translate(u"None"_s), u"لا شيء"_s);
        UserPreferences::language = LocaleCode::tw;
        QCOMPARE(translate(u"Clear All"_s), u"清除全部"_s);
        QCOMPARE(translate(u"Clear all"_s), u"全部清除"_s);
        UserPreferences::language = LocaleCode::cn;
        QCOMPARE(translate(u"No results found."_s), u"未找到结果。"_s);
        QCOMPARE(translate(u"No results found"_s), u"找不到结果"_s);
        UserPreferences::language = LocaleCode::es;
        QCOMPARE(translate(u"%s days ago"_s), u"hace %s días"_s);
        UserPreferences::language = LocaleCode::en;
        QCOMPARE(translate(u"Cancel"_s), u"Cancel"_s);
    }
};

QTEST_GUILESS_MAIN(TestUiTexts)
#include "tst_uitexts.moc"
