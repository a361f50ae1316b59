#!/usr/bin/perl
# Lists every entry of the named tags of an MDX or CDX file with Debian's
# XBase::Index, in the order the file holds them: "TAG <name>", then one
# "<record number>\t<key>" line per entry, then "END".
# Usage: xbase_index_dump.pl FILE NAME=TYPE... (TYPE: the key type letter)
use strict;
use warnings;
use XBase::Index;

my ($file, @tags) = @ARGV;
for my $spec (@tags) {
    my ($tag, $type) = split /=/, $spec, 2;
    my $idx = XBase::Index->new($file, 'tag' => $tag, 'type' => $type);
    if (!$idx) { print "TAG $tag\nERROR ", XBase::Index->errstr, "END\n"; next; }
    $idx->prepare_select;
    print "TAG $tag\n";
    while (my @d = $idx->fetch) {
        my $key = defined $d[0] ? $d[0] : '';
        $key =~ s/[\t\n\r]/ /g;
        print "$d[1]\t$key\n";
    }
    print "END\n";
}
