/*
 * Builds the eleven reference-list specs, one per window class name, from two helpers. nameField
 * creates the required name field that goes first. typedCodeList fills in a typed-code list with a
 * status, and each list function then sets its own command, change right, usage checks and notes.
 * find builds a hash of all specs on its first call and returns pointers into it. classNames gives
 * the same eleven names in the same order, so adding a list means adding it in both places.
 */
#include "referencespec.h"
#include "core/commands.h"
#include <QHash>

namespace {
const QString retiredNote = QStringLiteral("注：设为无效，相当于删除，在其它地方将无法看到或使用。");
const QString usageNote = QStringLiteral("使用方法：输入编号和名称后，点保存按钮就可以增加一条。");
const QString usedInEquipmentOrRetire = QStringLiteral("该项目已在设备登记中使用，不能删除！请先更改后再删除。或更改为无效。");

// Every list's first field is made here: it is required, is limited to maxBytes GBK bytes and uses
// the widget name Edit2.
ReferenceField nameField(const QString &column, const QString &label, int maxBytes, const QString &emptyMessage)
{
    ReferenceField f;
    f.column = column;
    f.label = label;
    f.maxBytes = maxBytes;
    f.emptyMessage = emptyMessage;
    f.objectName = QStringLiteral("Edit2");
    return f;
}

// Units take a typed code with no prefix and no counter. Because they have no status, a unit
// cannot be retired and can only be deleted.
ReferenceSpec units()
{
    ReferenceSpec s;
    s.className = "TFrmdwxx";
    s.caption = "单位信息";
    s.command = Commands::Units;
    s.table = "sydwb";
    s.codeColumn = "sydwbh";
    s.codeLabel = "单位编号：";
    s.codeMaxBytes = 8;
    s.codeEmptyMessage = "请输入单位编号！";
    s.duplicateMessage = "该单位编号已存在，请重新输入。";
    ReferenceField shortCode;
    shortCode.column = "sydwjc";
    shortCode.label = "单位编号简码：";
    shortCode.maxBytes = 4;
    shortCode.emptyMessage = "请输入单位简码，长度不能超过4位！";
    shortCode.objectName = "Edit3";
    shortCode.hint = "此项用于资产编号中，资产编号可以以此开头，方便曲别不同单位资产。";
    // The short code sydwjc is required and limited to 4 bytes.
    s.fields = {nameField("sydwmc", "单位名称：", 50, "请输入单位名称！"), shortCode};
    s.hasStatus = false;
    s.listSql = "select * from sydwb order by sydwbh";
    s.gridColumns = {{"单位编号", "sydwbh"}, {"单位名称", "sydwmc"}, {"单位编号简码", "sydwjc"}};
    s.initialSortColumn = "sydwbh";
    // With 2 here, remove refuses when fewer than two rows exist, so the last unit is never
    // deleted.
    s.minimumRows = 2;
    s.minimumRowsMessage = "至少要保留一个单位，不能删除！请先增加后再删除。";
    const QString tail = "中使用，不能删除！请先更改后再删除。";
    const QList<std::tuple<QString, QString, QString>> uses = {
        {"zcb", "sydwbh", "资产登记"}, {"sybmb", "sydwbh", "部门信息"}, {"syrb", "sydwbh", "人员信息"},
        {"czyb", "ssdw", "操作员设置"}, {"jldwb", "sydwbh", "资产计量单位"}, {"bgyprkzb", "sydwbh", "办公用品入库"},
        {"bgypckzb", "sydwbh", "办公用品出库"}, {"bgyplbb", "sydwbh", "办公用品类别"}, {"bgypb", "sydwbh", "办公用品信息"},
        {"bgjldwb", "sydwbh", "办公用品计量单位"}, {"gysb", "sydwbh", "办公用品供应商"}, {"bgypkcb", "sydwbh", "办公用品库存"}};
    // Each tuple names a table, the column holding the unit code and a place name. ("czyb",
    // "ssdw", "操作员设置") checks czyb.ssdw and reports "该项目已在操作员设置中使用…".
    for (const auto &[table, column, where] : uses)
        s.usageChecks.append({table, column, "该项目已在" + where + tail});
    s.blueNote = "提示：单位编号简码为进行登记编号时区别其它单位的标志，不能为空和重复。";
    s.hasHelp = true;
    s.modifyMovesFocus = false;
    return s;
}

// The department code is prefixed, so the 10-byte limit applies to the typed part only; the stored
// code also carries the session's prefix.
ReferenceSpec departments()
{
    ReferenceSpec s;
    s.className = "TFrmbmxx";
    s.caption = "部门信息";
    s.command = Commands::Departments;
    s.table = "sybmb";
    s.codeColumn = "sybmbh";
    s.codeLabel = "部门编号：";
    s.codeMaxBytes = 10;
    s.codeEmptyMessage = "请输入部门编号！";
    s.duplicateMessage = "该部门编号已存在，请重新输入。";
    s.codePrefixed = true;
    s.fields = {nameField("sybmmc", "部门名称：", 50, "请输入部门名称！")};
    s.writesUnit = true;
    s.listSql = "select * from sybmb order by sybmbh";
    s.gridColumns = {{"部门编号", "sybmbh"}, {"部门名称", "sybmmc"}, {"状态", "zt"}};
    s.initialSortColumn = "sybmbh";
    const QString tail = "中使用，不能删除！请先更改后再删除。或设置为无效。";
    s.usageChecks = {{"zcb", "sybmbh", "该项目已在设备登记" + tail},
                     {"syrb", "sybmbh", "该项目已在人员登记" + tail},
                     {"bgypckzb", "sybmbh", "该项目已在物料出库" + tail}};
    s.redNote = retiredNote;
    s.blueNote = usageNote;
    s.hasHelp = true;
    return s;
}

// Person codes are drawn from the rylsh counter and prefixed. The department is chosen from those
// not retired, with zt <> '9' or null.
ReferenceSpec persons()
{
    ReferenceSpec s;
    s.className = "TFrmryxx";
    s.caption = "人员信息";
    s.command = Commands::Persons;
    s.table = "syrb";
    s.codeColumn = "syrbh";
    s.codePrefixed = true;
    s.counter = Counter::rylsh;
    s.fields = {nameField("syrmc", "人员姓名：", 30, "请输入人员名称！")};
    // The aggregate fills the fields in declaration order up to filtersList; table comes after it
    // in the struct, so it is set separately.
    s.parent = ParentChoice{"所属部门：", "sybmbh", "select * from sybmb where zt <> '9' or zt is null order by sybmbh",
                            "sybmmc", "sybmbh", false};
    s.parent->table = "sybmb";
    s.writesUnit = true;
    // The inner join leaves out any person whose department code has no row in sybmb.
    s.listSql = "select syrb.syrbh, syrb.syrmc, syrb.sybmbh, sybmb.sybmmc, syrb.zt from syrb, sybmb "
                "where syrb.sybmbh = sybmb.sybmbh order by syrb.sybmbh";
    s.gridColumns = {{"人员名称", "syrmc"}, {"所属部门", "sybmmc"}, {"状态", "zt"}};
    s.initialSortColumn = "sybmmc";
    s.sortInitially = false;  // listed by department code, marked on the department name
    const QString tail = "中使用，不能删除！请先更改后再删除。或更改为无效。";
    s.usageChecks = {{"zcb", "syrbh", "该项目已在设备登记" + tail}, {"bgypckzb", "syrbh", "该项目已在物料出库" + tail}};
    s.redNote = retiredNote;
    s.blueNote = "使用方法：输入姓名后，点保存按钮就可以增加一条。";
    s.hasHelp = true;
    return s;
}

// The word "what" builds the label and the messages: "类别" gives "类别编号：", "请输入类别编号！" and
// "该类别编号已存在，请重新输入。". The command, the change right (default Organisation) and the usage checks are
// left for the caller to set.
ReferenceSpec typedCodeList(const QString &className, const QString &caption, const QString &table,
                            const QString &code, const QString &name, const QString &what, int codeBytes)
{
    ReferenceSpec s;
    s.className = className;
    s.caption = caption;
    s.table = table;
    s.codeColumn = code;
    s.codeLabel = what + "编号：";
    s.codeMaxBytes = codeBytes;
    s.codeEmptyMessage = "请输入" + what + "编号！";
    s.duplicateMessage = "该" + what + "编号已存在，请重新输入。";
    s.fields = {nameField(name, what + "名称：", 50, "请输入" + what + "名称！")};
    // Example: for zclbb and lbbh this gives "select * from zclbb order by lbbh".
    s.listSql = QStringLiteral("select * from %1 order by %2").arg(table, code);
    s.gridColumns = {{what + "编号", code}, {what + "名称", name}, {"状态", "zt"}};
    s.initialSortColumn = code;
    s.redNote = retiredNote;
    s.blueNote = usageNote;
    return s;
}

ReferenceSpec equipmentCategories()
{
    ReferenceSpec s = typedCodeList("TFrmzclb", "设备类别", "zclbb", "lbbh", "lbmc", "类别", 4);
    s.command = Commands::EquipmentCategories;
    s.right = ChangeRight::EquipmentClassification;
    s.usageChecks = {{"zcb", "zclbbh", usedInEquipmentOrRetire},
                     {"mxlbb", "lbbh", "该项目已在明细类别中使用，不能删除！请先更改后再删除。或更改为无效。"}};
    // Category codes are typed with four bytes; this list has the red retire note but no usage
    // note.
    s.blueNote.clear();
    return s;
}

// Codes are drawn from the mxlblsh counter and are not prefixed. The list is ordered by category
// name, matching initialSortColumn.
ReferenceSpec subcategories()
{
    ReferenceSpec s;
    s.className = "TFrmmxlb";
    s.caption = "明细类别";
    s.command = Commands::EquipmentSubcategories;
    s.table = "mxlbb";
    s.codeColumn = "mxlbbh";
    s.counter = Counter::mxlblsh;
    s.right = ChangeRight::EquipmentClassification;
    s.fields = {nameField("mxlbmc", "明细类别名称：", 50, "请输入类别名称！")};
    s.parent = ParentChoice{"所属类别：", "lbbh", "select * from zclbb where zt <> '9' or zt is null order by lbbh",
                            "lbmc", "lbbh", false};
    s.parent->table = "zclbb";
    s.listSql = "select mxlbb.mxlbbh, mxlbb.mxlbmc, mxlbb.lbbh, zclbb.lbmc, mxlbb.zt from mxlbb, zclbb "
                "where mxlbb.lbbh = zclbb.lbbh order by zclbb.lbmc";
    s.gridColumns = {{"明细类别名称", "mxlbmc"}, {"所属类别", "lbmc"}, {"状态", "zt"}};
    s.initialSortColumn = "lbmc";
    s.usageChecks = {{"zcb", "mxlbbh", usedInEquipmentOrRetire},
                     {"mxlbxmb", "mxlbbh", "该项目已在明细类别项目中使用，不能删除！请先更改后再删除。或更改为无效。"}};
    s.redNote = retiredNote;
    s.blueNote = usageNote;
    return s;
}

// Items are listed per subcategory through :parent. Because the parent filters the list, save
// leaves a modified item's subcategory unchanged.
ReferenceSpec detailItems()
{
    ReferenceSpec s;
    s.className = "TFrmmxlbxm";
    s.caption = "明细类别项目";
    s.command = Commands::DetailItems;
    s.table = "mxlbxmb";
    s.codeColumn = "lbxmbh";
    s.counter = Counter::mxlbxmlsh;
    s.right = ChangeRight::EquipmentClassification;
    ReferenceField instructions;
    instructions.column = "txsm";
    instructions.label = "填写说明：";
    instructions.maxBytes = 200;
    instructions.objectName = "Edit3";
    // The instructions are optional and up to 200 bytes; on modify they are stored with their
    // spaces.
    instructions.keepBlanksOnUpdate = true;
    ReferenceField secondChange;
    secondChange.column = "zdbz";
    secondChange.label = "是否可以二次修改：";
    secondChange.objectName = "ComboBox2";
    // Stored as the position: "0" for 否 and "1" for 是. New items default to 1.
    secondChange.choices = {"否", "是"};
    secondChange.defaultChoice = 1;
    s.fields = {nameField("lbxmmc", "类别项目名称：", 50, "请输入明细类别项目名称！"), instructions, secondChange};
    s.parent = ParentChoice{"明细类别：", "mxlbbh", "select * from mxlbb where zt <> '9' or zt is null order by mxlbbh",
                            "mxlbmc", "mxlbbh", true};
    s.parent->table = "mxlbb";
    s.listSql = "select * from mxlbxmb where mxlbbh = :parent order by lbxmbh";
    s.gridColumns = {{"类别项目编号", "lbxmbh"}, {"类别项目名称", "lbxmmc"}, {"填写说明", "txsm"}, {"状态", "zt"}};
    s.initialSortColumn = "lbxmbh";
    s.lightBlueWhenZdbzZero = true;
    s.usageChecks = {{"mxlbxmzb", "lbxmbh", usedInEquipmentOrRetire}};
    s.redNote = retiredNote;
    s.newButtonText = "新增";
    s.hasHelp = true;
    return s;
}

ReferenceSpec equipmentUnits()
{
    ReferenceSpec s = typedCodeList("TFrmzcjldw", "设备计量单位", "jldwb", "jldwbh", "jldwmc", "计量单位", 4);
    s.command = Commands::EquipmentMeasureUnits;
    s.right = ChangeRight::EquipmentClassification;
    s.usageChecks = {{"zcb", "jldwbh", usedInEquipmentOrRetire}};
    return s;
}

ReferenceSpec conditions()
{
    // No status, so removeLast drops the "状态" grid column that typedCodeList added.
    ReferenceSpec s = typedCodeList("TFrmzczk", "设备状况设置", "zczkb", "zczkbh", "zczkmc", "状况", 4);
    s.command = Commands::EquipmentConditions;
    s.right = ChangeRight::EquipmentClassification;
    s.hasStatus = false;
    s.gridColumns.removeLast();
    s.confirmCodeStartingWith9 = true;
    s.usageChecks = {{"zcb", "zczkbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。"}};
    s.redNote = "注意：如状况编号第1位为9，在资产登记中将当前状况设置为此项，将无法再进行修改。一般此类都是报废类型。";
    return s;
}

// Material categories allow 10-byte codes and store the session's unit on new rows; changing them
// needs the MaterialMaster right.
ReferenceSpec materialCategories()
{
    ReferenceSpec s = typedCodeList("TFrmbgyplb", "物料类别", "bgyplbb", "bgyplbbh", "bgyplbmc", "类别", 10);
    s.command = Commands::MaterialCategories;
    s.right = ChangeRight::MaterialMaster;
    s.writesUnit = true;
    s.usageChecks = {{"bgypb", "bgyplbbh", "该项目已在物料信息中使用，不能删除！请先到物料信息中更改所属类别后再删除。或设为无效。"}};
    s.hasHelp = true;
    return s;
}

ReferenceSpec materialUnits()
{
    ReferenceSpec s = typedCodeList("TFrmjldw", "物料计量单位", "bgjldwb", "jldwbh", "jldwmc", "计量单位", 10);
    s.command = Commands::MaterialMeasureUnits;
    s.right = ChangeRight::MaterialMaster;
    s.writesUnit = true;
    // This replaces only the duplicate message that typedCodeList built.
    s.duplicateMessage = "该计量单位编号已存在请重新输入。";
    s.usageChecks = {{"bgypb", "jldwbh", "该项目已在物料信息中使用，不能删除！请先更改后再删除。或更改为无效。"}};
    return s;
}

// Supplier codes are typed and not prefixed; all fields except the name are optional.
ReferenceSpec suppliers()
{
    ReferenceSpec s;
    s.className = "TFrmgysxx";
    s.caption = "供应商信息";
    s.command = Commands::Suppliers;
    s.table = "gysb";
    s.codeColumn = "gysbh";
    s.right = ChangeRight::MaterialMaster;
    s.codeLabel = "供应商编号：";
    s.codeMaxBytes = 8;
    s.codeEmptyMessage = "请输入供应商编号！";
    s.duplicateMessage = "该供应商编号已存在重新输入。";
    // The probe uses the untrimmed text: typed " S01" finds no row even when "S01" is stored, and
    // the write goes ahead with the trimmed "S01".
    s.duplicateCheckAsTyped = true;
    // These fields have no emptyMessage, so check never requires them; it still checks their
    // width.
    auto field = [](const char *column, const char *label, int bytes, const char *object) {
        ReferenceField f;
        f.column = column;
        f.label = label;
        f.maxBytes = bytes;
        f.objectName = object;
        return f;
    };
    s.fields = {nameField("gysmc", "供应商名称：", 40, "请输入供应商名称！"), field("dz", "供应商地址：", 40, "Edit3"),
                field("fzr", "负责人：", 10, "Edit4"), field("dh", "联系电话：", 20, "Edit5"),
                field("cz", "传真：", 20, "Edit6"), field("sj", "手机：", 20, "Edit7"),
                field("sm", "供应商说明：", 40, "Edit8")};
    s.writesUnit = true;
    // The SQL has no order by, and sortInitially is false, so the grid shows rows in the
    // database's order.
    s.listSql = "select * from gysb";
    s.gridColumns = {{"供应商编号", "gysbh"}, {"供应商名称", "gysmc"}, {"供应商地址", "dz"}, {"负责人", "fzr"},
                     {"联系电话", "dh"}, {"传真", "cz"}, {"手机", "sj"}, {"供应商说明", "sm"}, {"状态", "zt"}};
    s.initialSortColumn = "gysbh";
    s.sortInitially = false;
    s.usageChecks = {{"bgyprkzb", "gysbh", "该项目已在物料入库中使用，不能删除！请先更改后再删除。或更改为无效。"}};
    s.redNote = retiredNote;
    return s;
}
}

namespace ReferenceSpecs {

const ReferenceSpec *find(const QString &className)
{
    // The hash is built once, on the first call. Returned pointers point into this static hash,
    // which is never changed afterwards.
    static const QHash<QString, ReferenceSpec> specs = [] {
        QHash<QString, ReferenceSpec> h;
        for (const ReferenceSpec &s : {units(), departments(), persons(), equipmentCategories(), subcategories(),
                                       detailItems(), equipmentUnits(), conditions(), materialCategories(),
                                       materialUnits(), suppliers()})
            h.insert(s.className, s);
        return h;
    }();
    const auto it = specs.constFind(className);
    return it == specs.constEnd() ? nullptr : &it.value();
}

// These are the same eleven names, in the order find builds them.
QStringList classNames()
{
    return {"TFrmdwxx", "TFrmbmxx", "TFrmryxx", "TFrmzclb", "TFrmmxlb", "TFrmmxlbxm", "TFrmzcjldw", "TFrmzczk",
            "TFrmbgyplb", "TFrmjldw", "TFrmgysxx"};
}
}
