From: someone
Subject: hello

Name: John
