/*
 * A window that sets only its password-change title and keeps the database.
 */
#include "frmxgkl.h"

TFrmxgkl::TFrmxgkl(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("修改口令"));
}
