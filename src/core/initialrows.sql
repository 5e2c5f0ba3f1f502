-- Rows every new data file starts with. The first operator is added by the program, which hashes
-- the initial password from the settings.

insert into sysset (bbh, dbver, db) values (1, 6, 'sqlite');

insert into lshb (zclsh, rylsh, mxlblsh, mxlbxmlsh) values (1, 1, 1, 1);

insert into tmp (id) values (1);

insert into xgxmb (xmbh, xmmc, xm) values ('01', '设备名称', 'Edit2');

insert into xgxmb (xmbh, xmmc, xm) values ('02', '规格型号', 'Edit3');

insert into xgxmb (xmbh, xmmc, xm) values ('03', '设备大类', 'lb1');

insert into xgxmb (xmbh, xmmc, xm) values ('04', '设备小类', 'mxlb1');

insert into xgxmb (xmbh, xmmc, xm) values ('05', '计量单位', 'jldw1');

insert into xgxmb (xmbh, xmmc, xm) values ('06', '数量', 'Edit4');

insert into xgxmb (xmbh, xmmc, xm) values ('07', '购置金额', 'Edit5');

insert into xgxmb (xmbh, xmmc, xm) values ('08', '当前价值', 'Edit6');

insert into xgxmb (xmbh, xmmc, xm) values ('09', '购置日期', 'DateTimePicker1');

insert into xgxmb (xmbh, xmmc, xm) values ('10', '使用年限', 'Edit7');

insert into xgxmb (xmbh, xmmc, xm) values ('11', '使用部门', 'bm1');

insert into xgxmb (xmbh, xmmc, xm) values ('12', '使用人', 'syr1');

insert into xgxmb (xmbh, xmmc, xm) values ('13', '财务编号', 'Edit8');

insert into xgxmb (xmbh, xmmc, xm) values ('14', '存放位置', 'ComboBox1');

insert into xgxmb (xmbh, xmmc, xm) values ('15', '购置单位', 'ComboBox2');

insert into xgxmb (xmbh, xmmc, xm) values ('16', '维修单位', 'ComboBox3');

insert into xgxmb (xmbh, xmmc, xm) values ('17', '当前状况', 'dqzk1');

insert into xgxmb (xmbh, xmmc, xm) values ('18', '状况说明', 'Memo2');
