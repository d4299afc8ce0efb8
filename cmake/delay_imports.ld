/* The tables of delay-loaded DLLs, in the order that the delay-import libraries' member names
   give (head, routines, tail), as the ordinary import table is laid out. */
SECTIONS
{
  .didat BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.didat$4))
    KEEP (SORT(*)(.didat$5))
    KEEP (SORT(*)(.didat$6))
    KEEP (SORT(*)(.didat$7))
  }
}
INSERT AFTER .data;
