<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FileMessageWords</name>
    <message>
        <source>No such file or directory</source>
        <translation>没有那个文件或目录</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>权限不够</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>不允许的操作</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>只读文件系统</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>设备上没有空间</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>超出磁盘配额</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>输入/输出错误</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>是一个目录</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>不是目录</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>文件名过长</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>符号链接的层数过多</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>文件过大</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>文本文件忙</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>设备或资源忙</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>打开的文件过多</translation>
    </message>
    <message>
        <source>Too many open files in system</source>
        <translation>系统中打开的文件过多</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>无法分配内存</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>没有那个设备或地址</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>没有那个设备</translation>
    </message>
    <message>
        <source>Stale file handle</source>
        <translation>失效的文件句柄</translation>
    </message>
    <message>
        <source>The file changed while it was being read; another program may be writing it</source>
        <translation>读取期间文件发生了变化，可能有其他程序正在写入它</translation>
    </message>
    <message>
        <source>: the file may not be written, and was left as it is</source>
        <translation>：该文件不允许写入，未作任何改动</translation>
    </message>
    <message>
        <source>. The old content was put back</source>
        <translation>。原有内容已恢复</translation>
    </message>
    <message>
        <source>. Putting the old content back failed too (%1): the file may be damaged</source>
        <translation>。恢复原有内容也失败了（%1）：文件可能已损坏</translation>
    </message>
    <message>
        <source>Its old content could not be kept aside to put back should the write fail: %1</source>
        <translation>无法预先保留其原有内容以便在写入失败时恢复：%1</translation>
    </message>
    <message>
        <source>The symbolic link &quot;%1&quot; is not followed: it lies in a sticky folder that everyone may write, and belongs neither to you nor to the folder&apos;s owner</source>
        <translation>不跟随符号链接“%1”：它位于人人可写的粘滞文件夹中，既不属于您，也不属于该文件夹的所有者</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; is not a text file: it holds a zero byte</source>
        <translation>文件“%1”不是文本文件：其中含有零字节</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; is not a text file: it holds a zero character</source>
        <translation>文件“%1”不是文本文件：其中含有零字符</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; starts with a UTF-16 byte-order mark but is not UTF-16 text</source>
        <translation>文件“%1”以 UTF-16 字节顺序标记开头，但不是 UTF-16 文本</translation>
    </message>
    <message>
        <source>The script cannot be read in %1, the encoding of the file imported last: it holds characters that %1 cannot represent</source>
        <translation>无法按最近导入文件的编码 %1 读取该脚本：其中含有 %1 无法表示的字符</translation>
    </message>
    <message>
        <source>The script declares its encoding as %1, which its server reads it in, but its bytes in %2, the encoding the window holds it in, are no %1 text</source>
        <translation>该脚本声明其编码为 %1，服务器按此编码读取它；但窗口按 %2 保存的字节不是 %1 文本</translation>
    </message>
    <message>
        <source>The page that the script writes is not %1 text</source>
        <translation>该脚本写出的页面不是 %1 文本</translation>
    </message>
    <message>
        <source>The script holds a broken character (a lone surrogate) that no encoding can represent</source>
        <translation>脚本中含有一个损坏的字符（孤立的代理项），任何编码都无法表示</translation>
    </message>
    <message>
        <source>Line %1 holds the character “%2” (U+%3), which %4 cannot represent, so the script cannot be saved in %4.

Save it in UTF-8 instead?</source>
        <translation>第 %1 行含有字符“%2”（U+%3），%4 无法表示该字符，因此脚本无法以 %4 保存。

改为以 UTF-8 保存吗？</translation>
    </message>
    <message>
        <source> or </source>
        <translation> 或 </translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Only %1 scripts can be kept as templates; this one is %2</source>
        <translation>只有 %1 脚本可以还原为模板；这是 %2 脚本</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; is not %2 text</source>
        <translation>文件“%1”不是 %2 文本</translation>
    </message>
    <message>
        <source>%1 is not a literal</source>
        <translation>%1 不是字面量，须运行脚本才能知道它写出什么</translation>
    </message>
    <message>
        <source>the script ends before its statement does</source>
        <translation>脚本在语句结束之前就结束了</translation>
    </message>
    <message>
        <source>the line ends before its statement does</source>
        <translation>该行在语句结束之前就结束了</translation>
    </message>
    <message>
        <source>the end of the script</source>
        <translation>脚本末尾</translation>
    </message>
    <message>
        <source>the end of the line</source>
        <translation>行尾</translation>
    </message>
    <message>
        <source>%1 is not closed</source>
        <translation>%1 没有结束</translation>
    </message>
    <message>
        <source>the string %1 is not closed</source>
        <translation>字符串 %1 没有结束</translation>
    </message>
    <message>
        <source>%1 names no character that the script&apos;s encoding has</source>
        <translation>%1 所指的字符在脚本的编码中不存在</translation>
    </message>
    <message>
        <source>%1 is not a valid escape</source>
        <translation>%1 不是有效的转义</translation>
    </message>
    <message>
        <source>%1 is longer than a Java string constant may be</source>
        <translation>%1 超过了 Java 字符串常量允许的长度</translation>
    </message>
    <message>
        <source>Line %1, column %2: %3</source>
        <translation>第 %1 行，第 %2 列：%3</translation>
    </message>
    <message>
        <source>%1 is nested too deeply to be read</source>
        <translation>%1 嵌套太深，无法读取</translation>
    </message>
    <message>
        <source>%1 runs on the server or changes the output in a way the reverse does not read</source>
        <translation>%1 在服务器上运行代码，或以还原无法读懂的方式改变输出</translation>
    </message>
    <message>
        <source>%1 has a meaning of its own in the browser, which changes the output in a way the reverse does not read</source>
        <translation>%1 在浏览器中另有含义，会以还原无法读懂的方式改变输出</translation>
    </message>
    <message>
        <source>%1 writes text that is not ASCII, and the script does not name the charset its server reads and sends it in, so the server&apos;s configuration picks its bytes: name it (in Jsp as contentType=&quot;text/html; charset=UTF-8&quot;, with charset in lowercase)</source>
        <translation>%1 写出非 ASCII 的文字，而脚本没有写明服务器读取和发送它所用的字符集，其字节由服务器的配置决定：请写明字符集（Jsp 中写作 contentType=&quot;text/html; charset=UTF-8&quot;，charset 用小写）</translation>
    </message>
    <message>
        <source>%1 is an error: the script would not run as written</source>
        <translation>%1 是错误：脚本照原样无法运行</translation>
    </message>
    <message>
        <source>%1 is HTML in JavaScript of its own (a .js file, or a script that starts with its code), where it is a syntax error: the script would not run as written</source>
        <translation>%1 是独立 JavaScript（.js 文件，或以代码开头的脚本）中的 HTML，在那里是语法错误：脚本照原样无法运行</translation>
    </message>
    <message>
        <source>This is not a script of any of the six forms (%1)</source>
        <translation>这不是六种形式（%1）中任何一种的脚本</translation>
    </message>
</context>
</TS>
