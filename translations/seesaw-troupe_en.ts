<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The program's texts in English. The program is written in Japanese;
     a text it shows without an entry here is shown as it is written. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>seesaw-troupe</name>
    <message>
        <comment>the menu: the submenu with the best record</comment>
        <source>これまでの記録</source>
        <translation>Records so far</translation>
    </message>
    <message>
        <comment>the menu's item that opens the version dialog, and that dialog's caption</comment>
        <source>バージョン情報</source>
        <translation>Version information</translation>
    </message>
    <message>
        <comment>the menu: the exit</comment>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <comment>the program's title: the version dialog's and the message boxes'</comment>
        <source>シーソー一座</source>
        <translation>Seesaw Troupe</translation>
    </message>
</context>
</TS>
