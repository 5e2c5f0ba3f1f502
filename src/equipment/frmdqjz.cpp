#include "frmdqjz.h"

TFrmdqjz::TFrmdqjz(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("读取净值"));
}
