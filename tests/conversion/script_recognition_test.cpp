#include <gtest/gtest.h>

#include <string>

#include "conversion/script_conversion.h"
#include "conversion/script_recognition.h"

namespace tarnwick {
namespace {

std::string_view NameOf(const ScriptForm* form) {
    return form == nullptr ? "nothing" : form->plainName;
}

// What the converter writes must be told as its own form, whatever the page holds of the
// others' tags and statements.
TEST(Recognition, EveryStyleIsToldAsItsOwnForm) {
    for (const std::string_view page :
         {std::string_view("<p>hi</p>\n"),
          std::string_view("<p>\"a\" <?php ?> <% %> <?= ?>\ndocument.write(x) print $x</p>\n")}) {
        for (const ScriptForm& form : ScriptForms()) {
            for (const ScriptStyle& style : form.styles) {
                for (const Escaping mode : {Escaping::Table, Escaping::Exact}) {
                    const std::string script = ConvertText(style, page, "\r\n", mode);
                    EXPECT_EQ(NameOf(RecogniseForm(script)), form.plainName)
                        << style.name << (mode == Escaping::Exact ? " exact" : "") << "\n"
                        << script;
                }
            }
        }
    }
}

TEST(Recognition, EachSignTellsItsForm) {
    const struct {
        std::string_view script;
        std::string_view form;
    } cases[] = {
        // The program a #! line runs, not any word of the line.
        {"#!/usr/bin/env node\nx = 1;\n", "javascript"},
        {"#!/usr/bin/env -S perl -w\nx;\n", "perl"},
        {"#!/home/phpuser/bin/perl\nx;\n", "perl"},
        {"#!/usr/local/bin/php-cgi\nx\n", "php"},
        {"#!/opt/perl/bin/node\nx;\n", "javascript"},
        {"#!C:\\Perl\\bin\\perl.exe\nx;\n", "perl"},
        {"#!/bin/sh\nprint \"a\";\n", "perl"},
        // A server's script element is Asp's; the browser's is JavaScript.
        {"<script language=\"vbscript\" runat=\"server\">\n", "asp"},
        {"<SCRIPT>\ndocument.write('a');\n</SCRIPT>\n", "javascript"},
        {"/* c */ document.writeln('a');\n", "javascript"},
        {"var x = 1;\ndocument.write(x);\n", "javascript"},
        {"print;\n", "perl"},
        {"print(\"a\");\n", "perl"},
        {"printf(\"a\");\n", "nothing"},
        // Code opens at the first tag; "<?xml" opens none.
        {"<p><% x %></p>\n<?php echo 'a'; ?>\n", "asp"},
        {"<?php echo '<% out.print(1); %>'; ?>\n", "php"},
        {"<?phpinfo();?>\n", "php"},
        {"<?xml version=\"1.0\"?>\n<html/>\n", "nothing"},
        {"<?xml version=\"1.0\"?>\n<? echo 1; ?>\n", "php"},
        // Among the server tags: what the script holds, the directive, then the statements.
        {"<%@ PAGE Language=\"VB\" %>\n<% x %>\n", "vbnet"},
        {"<%@ page import=\"java.util.*\" %>\n<% x %>\n", "jsp"},
        {"<%@ Transaction=Required %>\n<% Response.Write(\"a\") %>\n", "asp"},
        {"<% Response.Write(\"a\") %>\n<% Response.Write \"b\" %>\n", "asp"},
        {"<% Response.Write(\"a\") %>\n", "vbnet"},
        {"<% x = 1 %>\n", "asp"},
        {"x<%= 1 %>\n<% out.write(\"a\"); %>", "jsp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameOf(RecogniseForm(c.script)), c.form) << c.script;
    }
}

}  // namespace
}  // namespace tarnwick
