<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- What a translation source may hold, for both readings of it to agree on. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>seesaw-troupe</name>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <comment>markup characters as entities, a backslash and quotes</comment>
        <source>&lt;記録&gt; &amp; &quot;人&quot; \n</source>
        <translation>&lt;record&gt; &amp; &apos;people&apos; \n</translation>
    </message>
    <message>
        <source>一行目
二行目</source>
        <translation>first line
second line</translation>
    </message>
    <message>
        <source>未完成</source>
        <translation type="unfinished">unfinished</translation>
    </message>
    <message>
        <source>空</source>
        <translation></translation>
    </message>
    <message>
        <source>消えた</source>
        <translation type="vanished">vanished</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>Version information</translation>
    </message>
</context>
</TS>
